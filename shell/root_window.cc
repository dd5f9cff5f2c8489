/*
 * Provides the shared parts of a root window: building its config from the main context, reference
 * counting, matching popup ids and finding a window by browser id. The last Release hands the
 * object to DeleteOnMainThread. That function deletes it at once on the main loop's thread or when
 * there is no loop, and otherwise posts itself to the loop.
 */
#include "shell/root_window.h"

#include "platform/cef/cef_logging.h"
#include "shell/main_context.h"
#include "shell/main_message_loop.h"
#include "shell/root_window_manager.h"

namespace client {

RootWindowConfig::RootWindowConfig(CefRefPtr<CefCommandLine> command_line)
    : command_line(command_line) {
  MainContext* context = MainContext::Get();
  // An explicit command line wins; otherwise the context's command line is used. The hide-controls
  // check and the URL below read whichever one was chosen.
  if (!this->command_line && context) this->command_line = context->GetCommandLine();
  use_views = context && context->UseViewsGlobal();
  use_alloy_style = context && context->UseAlloyStyleGlobal();
  // Controls are shown unless hide-controls is present, including when there is no command line at
  // all.
  with_controls = !(this->command_line && this->command_line->HasSwitch("hide-controls"));
  if (context) url = context->GetMainURL(this->command_line);
}

void DeleteRootWindowConfig::operator()(RootWindowConfig* config) const { delete config; }

void RootWindow::LogWentWithoutCloseHandshake(const char* cause) const {
  RootWindowManager* manager = CurrentRootWindowManager();
  const bool main = manager && manager->GetMainRootWindow().get() == this;
  LOG(WARNING) << (main ? "The test's window" : "A root window")
               << " went without its page's close handshake: " << cause;
}

void DeleteOnMainThread(RootWindow* root_window) {
  if (!root_window) return;
  MainMessageLoop* loop = MainMessageLoop::Get();
  // Without a loop there is no other thread to wait for.
  if (!loop || loop->RunsTasksOnCurrentThread()) {
    delete root_window;
    return;
  }
  // The same pointer is posted again. On the loop's thread the check above passes and the delete
  // happens.
  loop->PostClosure(base::BindOnce(&DeleteOnMainThread, root_window));
}

RootWindow::RootWindow(bool use_alloy_style) : use_alloy_style_(use_alloy_style) {}

RootWindow::~RootWindow() = default;

void RootWindow::AddRef() const { ref_count_.fetch_add(1, std::memory_order_relaxed); }

bool RootWindow::Release() const {
  // Only the call that takes the count from 1 to 0 deletes the window. acq_rel makes the earlier
  // writes of other owners visible to the deleting thread.
  if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) != 1) return false;
  DeleteOnMainThread(const_cast<RootWindow*>(this));
  return true;
}

bool RootWindow::HasOneRef() const { return ref_count_.load(std::memory_order_acquire) == 1; }

bool RootWindow::HasAtLeastOneRef() const {
  return ref_count_.load(std::memory_order_acquire) >= 1;
}

std::vector<HWND> RootWindow::GetWindowHandles() const {
  if (HWND window = GetWindowHandle()) return {window};
  return {};
}

void RootWindow::SetPopupId(int opener_browser_id, int popup_id) {
  opener_browser_id_ = opener_browser_id;
  popup_id_ = popup_id;
}

bool RootWindow::IsPopupIdMatch(int opener_browser_id, int popup_id) const {
  // A window that was never given ids, with either value still 0, matches nothing.
  if (opener_browser_id_ == 0 || popup_id_ == 0) return false;
  // A negative popup id matches any popup of that opener. For example, a query of opener 5 with
  // popup -1 matches a window set to (5, 3).
  if (popup_id < 0) return opener_browser_id_ == opener_browser_id;
  return opener_browser_id_ == opener_browser_id && popup_id_ == popup_id;
}

CefRefPtr<RootWindow> RootWindow::GetForBrowser(int browser_id) {
  MainContext* context = MainContext::Get();
  RootWindowManager* manager = context ? context->GetRootWindowManager() : nullptr;
  return manager ? manager->GetWindowForBrowser(browser_id) : nullptr;
}

}  // namespace client
