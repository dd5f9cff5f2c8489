/*
 * Lets a test raise a renderer's end and a sub-frame's load failure in a hosted browser. Each
 * checks the browser under the hosted-browsers lock, then runs the engine callback as a UI-thread
 * task and waits for it through RunOnUiThread.
 */
#include <atomic>
#include <memory>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/sim/browser_host.h"
#include "platform/cef/sim/load_failures_sim.h"
#include "platform/cef/sim/load_pipeline.h"
#include "platform/cef/sim/site_map.h"

namespace cef_sim {

namespace {

// Makes every failed sub-frame's identifier and name unique: the first is "sub-frame-1", named
// "sub1".
std::atomic<int> g_next_sub_frame{1};

// Runs `task` on the UI thread and waits for it.
bool RunOnUiThread(std::function<void()> task) {
  // Shared, because the task may still run after a timed-out wait has returned.
  auto done = std::make_shared<std::atomic<bool>>(false);
  CefPostTask(TID_UI, base::BindOnce(
                          [](std::function<void()> task, std::shared_ptr<std::atomic<bool>> done) {
                            task();
                            *done = true;
                          },
                          std::move(task), done));
  // False when the task has not finished within ten seconds.
  return RunUntil([done] { return done->load(); }, std::chrono::seconds(10));
}

}  // namespace

bool TerminateRenderer(int browser_id, cef_termination_status_t status) {
  std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
  if (!hosted) return false;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    // Refused once closed, or while a renderer child runs, whose own end reports a termination.
    if (hosted->phase == ClosePhase::kClosed || hosted->has_renderer) return false;
  }
  // As a renderer child's end reaches the engine.
  return RunOnUiThread([browser_id, status] { OnRendererTerminated(browser_id, status); });
}

CefRefPtr<SimFrame> FailSubFrameLoad(int browser_id, const std::string& url,
                                     cef_errorcode_t error) {
  std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
  if (!hosted) return nullptr;
  CefRefPtr<SimBrowser> browser;
  CefRefPtr<CefClient> client;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    // Without a client no load handler could hear of the failure.
    if (hosted->phase == ClosePhase::kClosed || !hosted->client) return nullptr;
    browser = hosted->browser;
    client = hosted->client;
  }
  const int number = g_next_sub_frame++;
  CefRefPtr<SimFrame> frame(new SimFrame(browser.get(), "sub-frame-" + std::to_string(number),
                                         "sub" + std::to_string(number), false));
  // The frame is returned whether or not the callback ran in time.
  RunOnUiThread([=] {
    if (CefRefPtr<CefLoadHandler> load = client->GetLoadHandler())
      load->OnLoadError(browser.get(), frame.get(), error, NetErrorText(error), url);
  });
  return frame;
}

}  // namespace cef_sim
