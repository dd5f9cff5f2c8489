// The browsers the simulated engine created, as tests see them: their records, the open ones, the
// pages their renderers reported, and running the engine until a condition holds.
#include "platform/cef/sim/created_browsers.h"

#include <memory>
#include <mutex>

#include "platform/cef/sim/browser_host.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/load_pipeline.h"
#include "platform/cef/sim/renderer_process.h"
#include "platform/win/winuser.h"

namespace cef_sim {

namespace {

// Drains every message already queued for this thread and returns without waiting for new ones.
void PumpWindowMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

std::mutex g_page_observer_mutex;
// Only one observer at a time: setting another replaces it, and an empty function turns reporting
// off.
std::function<void(const RendererPageReport&)> g_page_observer;

}  // namespace

std::optional<BrowserRecord> GetBrowserRecord(int browser_id) {
  std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
  auto it = HostedBrowsers().find(browser_id);
  if (it == HostedBrowsers().end()) return std::nullopt;
  // Returns a copy taken under the lock; committed_url is replaced by the main frame's current URL
  // whenever there is a main frame.
  BrowserRecord record = it->second->record;
  record.committed_url = it->second->browser->main_frame()
                             ? it->second->browser->main_frame()->GetURL().ToString()
                             : record.committed_url;
  return record;
}

std::vector<int> OpenBrowserIds() {
  std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
  std::vector<int> ids;
  for (const auto& [id, hosted] : HostedBrowsers()) {
    // Browsers still closing count as open; only kClosed ones are left out.
    if (hosted->phase != ClosePhase::kClosed) ids.push_back(id);
  }
  return ids;
}

void SetRendererPageObserver(std::function<void(const RendererPageReport&)> observer) {
  std::lock_guard<std::mutex> lock(g_page_observer_mutex);
  g_page_observer = std::move(observer);
}

void NotifyRendererPage(const RendererPageReport& report) {
  std::function<void(const RendererPageReport&)> observer;
  {
    std::lock_guard<std::mutex> lock(g_page_observer_mutex);
    // The observer is copied under the lock and called outside it, so it may itself call
    // SetRendererPageObserver without deadlocking.
    observer = g_page_observer;
  }
  if (observer) observer(report);
}

// Each round pumps window messages, runs engine tasks for up to 500 ms, pumps again, and checks
// done before the deadline. A condition met in the last round still returns true, and a zero
// timeout still runs one round. Between rounds it waits up to 5 ms for a new task.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    PumpWindowMessages();
    RunUntilIdle(std::chrono::milliseconds(500));
    PumpWindowMessages();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    WaitForTaskOnCurrentThread(std::chrono::milliseconds(5));
  }
}

bool WaitForLoads(std::chrono::milliseconds timeout) {
  return RunUntil([] { return PendingLoadCount() == 0; }, timeout);
}

namespace {

bool FireClickIn(std::shared_ptr<HostedBrowser> hosted, CefRefPtr<CefFrame> frame,
                 const std::string& element_id, uint32_t event_flags) {
  if (!frame) return false;
  const int browser_id = hosted->browser->GetIdentifier();
  bool sent = false;
  WithRenderer(browser_id, [&](RendererHost& host) {
    sent = host.FireClick(frame->GetIdentifier().ToString(), element_id, event_flags);
  });
  // clicks_sent grows, under the mutex, only when the renderer reports the click sent; if no
  // renderer runs the callback, sent stays false.
  if (sent) {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    ++hosted->clicks_sent;
  }
  return sent;
}

}  // namespace

bool FireClick(int browser_id, const std::string& element_id, uint32_t event_flags) {
  std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
  if (!hosted) return false;
  return FireClickIn(hosted, hosted->browser->GetMainFrame(), element_id, event_flags);
}

bool FireClickInFrame(int browser_id, const std::string& frame_name, const std::string& element_id,
                      uint32_t event_flags) {
  std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
  if (!hosted) return false;
  CefRefPtr<CefFrame> frame = hosted->browser->GetFrameByName(frame_name);
  // Only subframes are clicked here: naming the main frame gives false, and FireClick is the way
  // to click it. An unknown name gives a null frame and false in FireClickIn.
  if (frame && frame->IsMain()) return false;
  return FireClickIn(hosted, frame, element_id, event_flags);
}

}  // namespace cef_sim
