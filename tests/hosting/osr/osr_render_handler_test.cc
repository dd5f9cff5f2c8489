// The begin-frame timer that every render handler shares, on the virtual clocks.
#include <gtest/gtest.h>

#include <memory>

#include "hosting/osr/osr_render_handler_win.h"
#include "platform/cef/sim/sim_browser.h"
#include "tests/hosting/osr/osr_frame_clock.h"
#include "tests/hosting/osr/osr_test_window.h"

namespace {

using orvel_test::AdvanceFrameClock;

// The handler's drawing is counted; everything else is the shared base.
class CountingRenderHandler : public client::OsrRenderHandlerWin {
 public:
  using OsrRenderHandlerWin::OsrRenderHandlerWin;
  using OsrRenderHandlerWin::Invalidate;

  // The hooks these tests don't use do nothing, so only the shared begin-frame timer and
  // Invalidate are exercised.
  void SetSpin(float, float) override {}
  void IncrementSpin(float, float) override {}
  bool IsOverPopupWidget(int, int) const override { return false; }
  int GetPopupXOffset() const override { return 0; }
  int GetPopupYOffset() const override { return 0; }
  void OnPopupShow(CefRefPtr<CefBrowser>, bool) override {}
  void OnPopupSize(CefRefPtr<CefBrowser>, const CefRect&) override {}
  void OnPaint(CefRefPtr<CefBrowser>, CefRenderHandler::PaintElementType,
               const CefRenderHandler::RectList&, const void*, int, int) override {}
  void OnAcceleratedPaint(CefRefPtr<CefBrowser>, CefRenderHandler::PaintElementType,
                          const CefRenderHandler::RectList&,
                          const CefAcceleratedPaintInfo&) override {}

  // Counts Render calls, the only drawing this handler does.
  int renders = 0;

 protected:
  void Render() override { ++renders; }
};

class BeginFrameTimerTest : public orvel_test::OsrWindowTest {
 protected:
  // Builds a handler on the fixture window with external begin frames on or off, at the given
  // frames per second.
  std::unique_ptr<CountingRenderHandler> Make(bool external, int rate) {
    client::OsrRendererSettings settings;
    settings.external_begin_frame_enabled = external;
    settings.begin_frame_rate = rate;
    return std::make_unique<CountingRenderHandler>(settings, hwnd_);
  }
  CefRefPtr<cef_sim::SimBrowser> browser_ = cef_sim::SimBrowser::Create(7);
};

TEST_F(BeginFrameTimerTest, ExternalBeginFramesAtTheConfiguredRate) {
  struct Case {
    int rate;
    int period_ms;  // the delay truncated to whole milliseconds
  };
  // The period is 1000 ms divided by the rate, truncated: 60 gives 16.67, so 16 ms; 30 gives 33; 1
  // gives 1000.
  for (const Case c : {Case{60, 16}, Case{30, 33}, Case{1, 1000}}) {
    SCOPED_TRACE(c.rate);
    auto browser = cef_sim::SimBrowser::Create(c.rate);
    auto handler = Make(true, c.rate);
    handler->SetBrowser(browser.get());
    EXPECT_EQ(browser->external_begin_frames(), 1);  // the first tick asks at once
    // One millisecond short of a period sends nothing; the millisecond after sends the second
    // frame, and ten periods more bring the count to 12.
    AdvanceFrameClock(c.period_ms - 1);
    EXPECT_EQ(browser->external_begin_frames(), 1);
    AdvanceFrameClock(1);
    EXPECT_EQ(browser->external_begin_frames(), 2);
    AdvanceFrameClock(c.period_ms * 10);
    EXPECT_EQ(browser->external_begin_frames(), 12);
    EXPECT_EQ(handler->renders, 0);  // the engine's frames bring the drawing
    handler.reset();
  }
}

TEST_F(BeginFrameTimerTest, TimerRunsForTheHandlersLifeAndStopsWithIt) {
  auto handler = Make(true, 60);
  handler->SetBrowser(browser_.get());
  handler->SetBrowser(nullptr);  // the browser went: ticks send nothing
  AdvanceFrameClock(160);
  EXPECT_EQ(browser_->external_begin_frames(), 1);
  // Were the timer started a second time, these 16 ms would bring two more frames instead of one.
  handler->SetBrowser(browser_.get());  // the running timer is not started twice
  AdvanceFrameClock(16);
  EXPECT_EQ(browser_->external_begin_frames(), 2);

  handler.reset();
  // A tick is still queued when the handler goes; running it must send nothing.
  ASSERT_GT(cef_sim::PendingDelayedTaskCount(), 0u);
  AdvanceFrameClock(100);  // the pending tick finds no handler
  EXPECT_EQ(browser_->external_begin_frames(), 2);
}

TEST_F(BeginFrameTimerTest, InvalidationsWithinAPeriodRenderOnce) {
  auto handler = Make(false, 60);
  handler->SetBrowser(browser_.get());
  EXPECT_EQ(browser_->external_begin_frames(), 0);
  // Without external begin frames the first Invalidate schedules one Render a period later, and
  // the calls before it add nothing: 5 + 10 ms pass without drawing and the 16th millisecond draws
  // once.
  handler->Invalidate();
  AdvanceFrameClock(5);
  handler->Invalidate();
  handler->Invalidate();
  AdvanceFrameClock(10);
  EXPECT_EQ(handler->renders, 0);
  AdvanceFrameClock(1);  // one period (16 ms) after the first call
  EXPECT_EQ(handler->renders, 1);
  // With no new invalidation the timer draws nothing more.
  AdvanceFrameClock(100);
  EXPECT_EQ(handler->renders, 1);
  handler->Invalidate();
  AdvanceFrameClock(16);
  EXPECT_EQ(handler->renders, 2);
  EXPECT_EQ(browser_->external_begin_frames(), 0);
}

TEST_F(BeginFrameTimerTest, ANonPositiveRateIsAConsistencyFailure) {
  // The threadsafe style re-runs the test binary for the dying child, which gtest advises while
  // other threads run, as the engine's do here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto handler = Make(false, 0);
  EXPECT_DEATH(handler->Invalidate(), "Check failed: settings_.begin_frame_rate > 0");
}

}  // namespace
