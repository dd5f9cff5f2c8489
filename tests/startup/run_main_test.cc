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
  // Once the keyboard filter is on, hide the task bar and close the windows, asking their pages.
  const int exit_code = RunProgram([] {
    OnUi([] {
      HideTaskBar();
      orvel_test::Manager()->CloseAllWindows(false);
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

// The failure box's loop runs the main thread's messages: windows that close while it is up (with
// force, or asking their pages) close once, and the program still ends normally.
struct CloseWhileBoxIsUp {
  const wchar_t* switches;
  bool force;
};

class RunMainBoxTest : public RunMainTest, public ::testing::WithParamInterface<CloseWhileBoxIsUp> {};

TEST_P(RunMainBoxTest, WindowsClosedWhileTheGameBarFailureBoxIsUpCloseOnceAndTheProgramEnds) {
  RUN_IN_FRESH_PROCESS();
  SetSwitches(GetParam().switches);
  win_sim::FailRuntimeCall(win_sim::RuntimeCall::kActivateGameBar, E_FAIL);
  static bool force;
  force = GetParam().force;
  win_sim::SetMessageBoxHandler([](const win_sim::MessageBoxRecord&) {
    orvel_test::Manager()->CloseAllWindows(force);
    return 0;
  });
  EXPECT_EQ(RunProgram(), 0);
  ASSERT_EQ(win_sim::MessageBoxes().size(), 1u);
  EXPECT_EQ(win_sim::MessageBoxes()[0].caption, L"Game Bar Detection");
  EXPECT_EQ(win_sim::MessageBoxes()[0].answer, 0) << "the main window went while its box was up";
  int main_windows_destroyed = 0;
  for (const auto& window : win_sim::DestroyedWindows()) {
    main_windows_destroyed += window.class_name == L"ORVELCORVANE";
  }
  EXPECT_EQ(main_windows_destroyed, 1);
  EXPECT_TRUE(win_sim::WindowsOfClass(L"ORVELCORVANE").empty());
  EXPECT_EQ(g_taskbar_at_shutdown, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, RunMainBoxTest,
    ::testing::Values(CloseWhileBoxIsUp{L"", true}, CloseWhileBoxIsUp{L"", false},
                      CloseWhileBoxIsUp{L"--multi-threaded-message-loop", true},
                      CloseWhileBoxIsUp{L"--multi-threaded-message-loop", false},
                      CloseWhileBoxIsUp{L"--external-message-pump", true},
                      CloseWhileBoxIsUp{L"--external-message-pump", false}));

}  // namespace
