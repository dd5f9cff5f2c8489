// Detection through the root-window manager of the main context, as in the running program.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lockdown/orvel_av_capture_manager.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/win/sim/runtime_sim.h"
#include "platform/win/sim/system_sim.h"
#include "platform/win/sim/win_sim.h"
#include "tests/shell/root_window_fakes.h"

namespace {

using orvel_test::FakeMainContext;
using orvel_test::FakeMainMessageLoop;
using orvel_test::FakeRootWindow;

// Installed as the root-window factory in SetUp, so every window the manager creates is a
// FakeRootWindow with browser id 1, whatever use_views says.
CefRefPtr<client::RootWindow> MakeWindow(bool /*use_views*/, bool use_alloy_style) {
  return new FakeRootWindow(use_alloy_style, /*browser_id=*/1);
}

class AVCaptureRootWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    win_sim::Reset();
    win_sim::ResetRuntime();
    SetAVDetectionWindowsForTesting(nullptr);
    client::SetRootWindowFactoryForTesting(&MakeWindow);
  }
  void TearDown() override {
    // Detection is stopped before the context and its windows are destroyed. The queued engine
    // tasks are then drained before the factory and the simulations are reset.
    manager_.StopAVDetection();
    context_.reset();
    cef_sim::RunUntilIdle();
    client::SetRootWindowFactoryForTesting(nullptr);
    win_sim::ResetRuntime();
    win_sim::Reset();
  }

  CefRefPtr<FakeRootWindow> CreateWindow() {
    context_ = std::make_unique<FakeMainContext>();
    CefRefPtr<client::RootWindow> window = context_->GetRootWindowManager()->CreateRootWindow(
        client::RootWindowConfigPtr(new client::RootWindowConfig()));
    // The static_cast is sound because the factory installed in SetUp makes only FakeRootWindow
    // objects.
    return static_cast<FakeRootWindow*>(window.get());
  }

  // Members are destroyed in reverse order, so manager_ goes first and the engine threads last.
  cef_sim::ScopedEngineThreads threads_;
  FakeMainMessageLoop loop_;
  std::unique_ptr<FakeMainContext> context_;
  OrvelAVCaptureManager manager_;
};

TEST_F(AVCaptureRootWindowTest, BlockingPageReplacesTheActiveWindowsMainFrame) {
  CefRefPtr<FakeRootWindow> window = CreateWindow();
  ASSERT_TRUE(window);
  auto* browser = static_cast<cef_sim::SimBrowser*>(window->GetBrowser().get());
  ASSERT_TRUE(manager_.InitAVDetection());

  win_sim::SetGameBarVisible(true);
  cef_sim::RunUntilIdle();

  // The blocking page is loaded as one base64 data URI into the window's own main frame, and one
  // script runs there, without closing the window.
  const auto urls = browser->main_frame()->loaded_urls();
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_TRUE(urls[0].starts_with("data:text/html;base64,"));
  EXPECT_EQ(browser->main_frame()->executed_scripts().size(), 1u);
  EXPECT_TRUE(window->closes.empty());
}

// CreateWindow is never called, so there is no context or window, and the message box has no
// owner.
TEST_F(AVCaptureRootWindowTest, WithoutAnyRootWindowManagerTheUserIsStillTold) {
  win_sim::SetCapturingAudio(true, false);
  ASSERT_TRUE(manager_.InitAVDetection());
  cef_sim::RunUntilIdle();
  const auto boxes = win_sim::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[0].caption, L"AV Detection");
}

}  // namespace
