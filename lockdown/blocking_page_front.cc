#include "lockdown/blocking_page_front.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/win/windows.h"
#include "shell/main_message_loop.h"
#include "shell/root_window_manager.h"

namespace {

// The main frame shows the latest blocking page, or the one before while the latest still loads.
constexpr size_t kRememberedBlockingPages = 2;

std::mutex g_blocking_pages_mutex;
// Oldest first; guarded by `g_blocking_pages_mutex`.
std::deque<std::string>& BlockingPages() {
  static std::deque<std::string>* const pages = new std::deque<std::string>();
  return *pages;
}

CefRefPtr<client::RootWindow> MainRootWindow() {
  client::RootWindowManager* manager = client::CurrentRootWindowManager();
  return manager ? manager->GetMainRootWindow() : nullptr;
}

// The main root window's main frame shows a blocking page, and the window is not on its way out
// (the program closing). Main loop's thread, where root windows are read.
bool MainWindowShowsBlockingPage() {
  REQUIRE_MAIN_THREAD();
  CefRefPtr<client::RootWindow> window = MainRootWindow();
  const HWND handle = window ? window->GetWindowHandle() : nullptr;
  if (!handle || !IsWindowVisible(handle)) return false;
  CefRefPtr<CefBrowser> browser = window->GetBrowser();
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  return frame && IsBlockingPage(frame->GetURL().ToString());
}

}  // namespace

void RememberBlockingPage(const std::string& page) {
  std::lock_guard<std::mutex> lock(g_blocking_pages_mutex);
  std::deque<std::string>& pages = BlockingPages();
  const auto known = std::find(pages.begin(), pages.end(), page);
  if (known != pages.end()) pages.erase(known);
  pages.push_back(page);
  if (pages.size() > kRememberedBlockingPages) pages.pop_front();
}

bool IsBlockingPage(const std::string& url) {
  if (url.empty()) return false;
  std::lock_guard<std::mutex> lock(g_blocking_pages_mutex);
  const std::deque<std::string>& pages = BlockingPages();
  return std::find(pages.begin(), pages.end(), url) != pages.end();
}

void RunOnMainLoop(base::OnceClosure task) {
  client::MainMessageLoop* loop = client::MainMessageLoop::Get();
  if (loop && !loop->RunsTasksOnCurrentThread()) {
    loop->PostClosure(std::move(task));
    return;
  }
  std::move(task).Run();
}

void BringMainRootWindowToFront() {
  client::MainMessageLoop* loop = client::MainMessageLoop::Get();
  if (!loop) return;
  if (!loop->RunsTasksOnCurrentThread()) {
    loop->PostClosure(base::BindOnce(&BringMainRootWindowToFront));
    return;
  }
  CefRefPtr<client::RootWindow> window = MainRootWindow();
  const HWND handle = window ? window->GetWindowHandle() : nullptr;
  if (!handle) return;
  // First among the top-most windows, which every root window is, then the active one.
  SetWindowPos(handle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(handle);
}

void BringMainRootWindowToFrontLater() {
  if (client::MainMessageLoop* loop = client::MainMessageLoop::Get()) {
    loop->PostClosure(base::BindOnce(&BringMainRootWindowToFront));
  }
}

void KeepBlockingPageInFront(client::RootWindow* activated) {
  REQUIRE_MAIN_THREAD();
  if (!activated || activated == MainRootWindow().get()) return;
  if (!MainWindowShowsBlockingPage()) return;
  LOG(WARNING) << "Another window came forward while a blocking page shows: the test's window "
                  "goes in front again";
  BringMainRootWindowToFrontLater();  // once this activation has ended
}
