/*
 * Drives the frames of both handlers with a delayed task on the UI thread. Without external begin
 * frames, Invalidate schedules a single tick that calls Render; with them, SetBrowser starts a
 * tick that reposts itself and asks the browser for a frame each time. begin_frame_pending_ keeps
 * a second chain from starting.
 */
#include "hosting/osr/osr_render_handler_win.h"

#include <algorithm>

#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/util_win.h"

namespace client {

OsrRenderHandlerWin::OsrRenderHandlerWin(const OsrRendererSettings& settings, HWND hwnd)
    : settings_(settings), hwnd_(hwnd) {
  CEF_REQUIRE_UI_THREAD();
}

OsrRenderHandlerWin::~OsrRenderHandlerWin() { CEF_REQUIRE_UI_THREAD(); }

void OsrRenderHandlerWin::SetBrowser(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  browser_ = browser;
  // The pending check stops a repeated SetBrowser from starting a second timer.
  if (browser_ && settings_.external_begin_frame_enabled && !begin_frame_pending_) {
    // Start the timer; it runs until the handler goes.
    TriggerBeginFrame(0, FramePeriodMicroseconds());
  }
}

void OsrRenderHandlerWin::Invalidate() {
  CEF_REQUIRE_UI_THREAD();
  if (begin_frame_pending_) return;  // a frame is on its way
  TriggerBeginFrame(0, FramePeriodMicroseconds());
}

float OsrRenderHandlerWin::FramePeriodMicroseconds() const {
  CHECK(settings_.begin_frame_rate > 0);
  // At 60 frames a second this is 16666.67 microseconds.
  return 1000000.0f / static_cast<float>(settings_.begin_frame_rate);
}

void OsrRenderHandlerWin::TriggerBeginFrame(uint64_t last_time_us, float delay_us) {
  if (begin_frame_pending_ && !settings_.external_begin_frame_enabled) {
    // The coalesced Invalidate is due.
    begin_frame_pending_ = false;
    Render();
    return;
  }

  const uint64_t now = NowMicroseconds();
  // The delay is the time since the previous tick, capped at one period. The first tick (last 0)
  // gets the full period, which the division below truncates to 16 ms at 60 frames a second.
  const float offset = std::min(static_cast<float>(now - last_time_us), delay_us);
  begin_frame_pending_ = true;

  CefPostDelayedTask(
      TID_UI,
      base::BindOnce(
          [](base::WeakPtr<OsrRenderHandlerWin> handler, uint64_t now, float delay_us) {
            // The weak pointer drops ticks that arrive after the handler is destroyed.
            if (handler) handler->TriggerBeginFrame(now, delay_us);
          },
          weak_factory_.GetWeakPtr(), now, delay_us),
      static_cast<int64_t>(offset / 1000.0f));

  if (settings_.external_begin_frame_enabled && browser_) {
    browser_->GetHost()->SendExternalBeginFrame();
  }
}

}  // namespace client
