// The browser process's shut-down order, in a process of its own: once the main loop's last run
// is over, the task bar is back, the tasks posted to the loop that no run will take are released,
// and a flood of other programs' messages still under way writes its last line, all before the
// engine shuts down; the task bar comes back also when the program ends because game-bar
// detection could not start.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "lockdown/orvel_screen_manager.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/windows.h"
#include "shell/main_message_loop.h"
#include "startup/cefclient_win.h"
#include "tests/support/entry_point.h"
#include "tests/support/lockdown_expectations.h"

namespace {

using orvel_test::OnUi;

// A command only a window with controls takes: the test's window, which has none, ignores it.
constexpr WPARAM kBackCommand = 200;
constexpr char kCommandFloodEnded[] = "ignoring command: the flood ended after 2 message(s)";

// What the engine's shut-down found, recorded as it began.
std::atomic<int> g_taskbar_at_shutdown{-1};
std::atomic<int> g_flood_ended_at_shutdown{-1};
cef_sim::ScopedLogCapture* g_log = nullptr;

void RecordAtShutdown() {
  const auto info = win_sim::GetWindowInfo(win_sim::TaskBar());
  g_taskbar_at_shutdown = info && info->visible ? 1 : 0;
  if (g_log) g_flood_ended_at_shutdown = g_log->Contains(kCommandFloodEnded) ? 1 : 0;
}

// The page's single-window mode hides the task bar; here the test switches it on directly.
void HideTaskBar() { g_screenManager->SetSingleWindow(true); }

// A task that no run of the loop takes: whether it ran, and whether the engine still ran when it
// was released (-1: not yet).
std::atomic<bool> g_left_task_ran{false};
std::atomic<int> g_left_task_released_with_engine{-1};

struct ReleaseRecorder {
  ReleaseRecorder() = default;
  ReleaseRecorder(ReleaseRecorder&& other) noexcept : armed(std::exchange(other.armed, false)) {}
  ~ReleaseRecorder() {
    if (armed) g_left_task_released_with_engine = cef_sim::EngineInitialized() ? 1 : 0;
  }
  bool armed = true;
};

std::atomic<WNDPROC> g_message_window_procedure{nullptr};

// In front of the multi-threaded loop's message window: as the loop's run ends the window goes,
// and a task is posted to the loop then.
LRESULT CALLBACK PostingAsTheRunEnds(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    client::MainMessageLoop::Get()->PostClosure(
        base::BindOnce([](ReleaseRecorder) { g_left_task_ran = true; }, ReleaseRecorder()));
  }
  return CallWindowProcW(g_message_window_procedure.load(), hwnd, message, wparam, lparam);
}

// On the main loop's thread, during its only run.
void PostATaskAsTheRunEnds() {
  const std::vector<HWND> windows = win_sim::WindowsOfClass(L"Client_MessageWindow");
  ASSERT_EQ(windows.size(), 1u);
  g_message_window_procedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      windows[0], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PostingAsTheRunEnds)));
}

class RunMainTest : public orvel_test::EntryPointTest {
 protected:
  void SetUp() override {
    EntryPointTest::SetUp();
    if (orvel_test::InFreshProcessChild()) cef_sim::SetShutdownObserver(&RecordAtShutdown);
  }
  void TearDown() override {
    if (orvel_test::InFreshProcessChild()) cef_sim::SetShutdownObserver(nullptr);
    EntryPointTest::TearDown();
  }
};

struct EndCase {
  const char* name;
  const wchar_t* switches;
  bool loop_keeps_tasks;  // the loop queues its tasks itself (the multi-threaded loop)
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class RunMainEndTest : public RunMainTest, public testing::WithParamInterface<EndCase> {};

// Once the last run of the main loop is over: the task bar shows, a task posted to the loop as
// that run ended (the multi-threaded loop keeps it) is released without running, and a flood of
// ignored commands writes its total, each before the engine shuts down.
TEST_P(RunMainEndTest, TheDesktopTheTasksLeftAndTheLogAreDoneBeforeTheEngineShutsDown) {
  RUN_IN_FRESH_PROCESS();
  const EndCase& c = GetParam();
  SetSwitches(c.switches);
  // No quiet second ends a flood before the program does.
  win_sim::SetClockFollowsRealTime(false);
  cef_sim::ScopedLogCapture log(cef_logging::LOGGING_WARNING);
  g_log = &log;
  // Once the keyboard filter is on, another program sends the test's window two commands it
  // ignores (a flood that has not ended when the program ends), the task bar is hidden and the
  // windows are closed, asking their pages.
  const int exit_code = RunProgram([&c] {
    const std::vector<HWND> roots = win_sim::WindowsOfClass(orvel_test::kRootWindowClass);
    ASSERT_EQ(roots.size(), 1u);
    for (int i = 0; i < 2; ++i) SendMessageW(roots[0], WM_COMMAND, kBackCommand, 0);
    if (c.loop_keeps_tasks)
      client::MainMessageLoop::Get()->PostClosure(base::BindOnce(&PostATaskAsTheRunEnds));
    OnUi([] {
      HideTaskBar();
      orvel_test::Manager()->CloseAllWindows(false);
    });
  });
  g_log = nullptr;
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(g_taskbar_at_shutdown, 1);
  EXPECT_TRUE(log.Contains("ignoring command 200 of a window without controls"));
  EXPECT_EQ(g_flood_ended_at_shutdown, 1);
  if (c.loop_keeps_tasks) {
    EXPECT_FALSE(g_left_task_ran);
    EXPECT_EQ(g_left_task_released_with_engine, 1);
    EXPECT_TRUE(log.Contains("Main loop: released 1 task(s)"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Loops, RunMainEndTest,
    testing::Values(EndCase{"Standard", L"", false},
                    EndCase{"MultiThreaded", L"--multi-threaded-message-loop", true}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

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
