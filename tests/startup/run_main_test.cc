// The browser process's shut-down order, in a process of its own: the task bar is back before the
// engine shuts down, also when the program ends because game-bar detection could not start.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "lockdown/orvel_screen_manager.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "startup/cefclient_win.h"
#include "tests/support/entry_point.h"

namespace {

using orvel_test::OnUi;

std::atomic<int> g_taskbar_at_shutdown{-1};

void RecordTaskBar() {
  const auto info = win_sim::GetWindowInfo(win_sim::TaskBar());
  g_taskbar_at_shutdown = info && info->visible ? 1 : 0;
}

// The page's single-window mode hides the task bar; here the test switches it on directly.
void HideTaskBar() { g_screenManager->SetSingleWindow(true); }

class RunMainTest : public orvel_test::EntryPointTest {
 protected:
  void SetUp() override {
    EntryPointTest::SetUp();
    if (orvel_test::InFreshProcessChild()) cef_sim::SetShutdownObserver(&RecordTaskBar);
  }
  void TearDown() override {
    if (orvel_test::InFreshProcessChild()) cef_sim::SetShutdownObserver(nullptr);
    EntryPointTest::TearDown();
  }
};

TEST_F(RunMainTest, TaskBarComesBackBeforeTheEngineShutsDown) {
  RUN_IN_FRESH_PROCESS();
  // Once the keyboard filter is on, hide the task bar and close the main window.
  const int exit_code = RunProgram([] {
    OnUi([] {
      HideTaskBar();
      const auto windows = win_sim::WindowsOfClass(L"ORVELCORVANE");
      if (!windows.empty()) SendMessageW(windows.front(), WM_CLOSE, 0, 0);
    });
  });
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(g_taskbar_at_shutdown, 1);
}

TEST_F(RunMainTest, TaskBarComesBackAfterAGameBarDetectionFailure) {
  RUN_IN_FRESH_PROCESS();
  win_sim::FailRuntimeCall(win_sim::RuntimeCall::kActivateGameBar, E_FAIL);
  // The task bar is hidden when the failure box shows.
  win_sim::SetMessageBoxHandler([](const win_sim::MessageBoxRecord&) {
    HideTaskBar();
    return 0;
  });
  const int exit_code = RunProgram();
  EXPECT_EQ(exit_code, 0);
  ASSERT_EQ(win_sim::MessageBoxes().size(), 1u);
  EXPECT_EQ(win_sim::MessageBoxes()[0].caption, L"Game Bar Detection");
  EXPECT_EQ(g_taskbar_at_shutdown, 1);
}

}  // namespace
