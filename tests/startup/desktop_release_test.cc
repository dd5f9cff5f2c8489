// However the browser process leaves its entry point, the student gets the desktop back: the task
// bar shows again, no monitor stays covered, capture detection has ended and the keyboard filter is
// off, on the normal end, on an exception out of the main loop and on a start-up step that fails. Each case runs the program
// through RunWinMain in a process of its own; the process then ends with nothing left for the
// static objects' destructors to do on the platform (a leftover shows as a sanitizer failure of
// the child process).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "lockdown/orvel_screen_manager.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/win/sim/clipboard_sim.h"
#include "platform/win/sim/runtime_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "shell/main_message_loop.h"
#include "startup/cefclient_win.h"
#include "tests/support/entry_point.h"
#include "tests/support/lockdown_expectations.h"

namespace {

constexpr char kStudentText[] = "notes of the student";

enum class End {
  kWindowClosed,          // the student's window closes: the normal end
  kLoopTaskThrows,        // a closure posted to the main loop throws
  kStartupStepThrows,     // starting capture detection throws, on the way to the loop
};

struct Case {
  const char* name;
  const wchar_t* switches;
  End end;
  int exit_code;
};

// What start-up locks: the task bar hidden (the single-window mode the page asks for) and the
// student's clipboard holding text. Main loop's thread.
void LockTheDesktop() {
  g_screenManager->SetSingleWindow(true);
  win_sim::SetClipboardText(kStudentText);
}

[[noreturn]] void Throw() { throw std::runtime_error("a task failed"); }

class DesktopReleaseTest : public orvel_test::EntryPointTest,
                           public ::testing::WithParamInterface<Case> {
 protected:
  void TearDown() override {
    if (orvel_test::InFreshProcessChild()) {
      win_sim::SetRuntimeCallHook(win_sim::RuntimeCall::kGetIsCapturingAudio, nullptr);
    }
    EntryPointTest::TearDown();
  }

  // Starts the program as the bootstrap does, through RunWinMain, and drives its end.
  int RunThroughEntryPoint(End end) {
    win_sim::SetCommandLine(std::wstring(orvel_test::kInstalledExecutable) + L" " +
                            GetParam().switches);
    win_sim::AddMonitor(RECT{1920, 0, 3840, 1080}, RECT{1920, 0, 3840, 1040});
    if (end == End::kStartupStepThrows) {
      // Every handler is registered by then: the first read of the capture state fails.
      win_sim::SetRuntimeCallHook(win_sim::RuntimeCall::kGetIsCapturingAudio, [] {
        LockTheDesktop();
        Throw();
      });
    }
    std::thread driver;
    if (end != End::kStartupStepThrows) {
      driver = std::thread([end] {
        // The keyboard filter is on: capture detection starts next, in the same start-up step, so
        // a closure posted now runs after it.
        ASSERT_TRUE(orvel_test::WaitUntil([] { return !win_sim::Hooks().empty(); }));
        client::MainMessageLoop::Get()->PostClosure(base::BindOnce([](End end) {
          LockTheDesktop();
          if (end == End::kLoopTaskThrows) Throw();
          orvel_test::Manager()->CloseAllWindows(true);
        }, end));
      });
    }
    const int exit_code = RunWinMain(GetModuleHandleW(nullptr), nullptr, 0, nullptr, nullptr);
    if (driver.joinable()) driver.join();
    return exit_code;
  }
};

TEST_P(DesktopReleaseTest, EveryWayOutGivesTheDesktopBack) {
  RUN_IN_FRESH_PROCESS();
  EXPECT_EQ(RunThroughEntryPoint(GetParam().end), GetParam().exit_code);

  orvel_test::ExpectDesktopGivenBack();
  EXPECT_EQ(win_sim::ClipboardText(), kStudentText) << "the student's clipboard is left alone";
}

INSTANTIATE_TEST_SUITE_P(
    ProgramEnds, DesktopReleaseTest,
    ::testing::Values(
        Case{"Normal", L"", End::kWindowClosed, 0},
        Case{"LoopTaskThrows", L"", End::kLoopTaskThrows, client::kExitUnexpectedError},
        Case{"MultiThreadedLoopTaskThrows", L"--multi-threaded-message-loop",
             End::kLoopTaskThrows, client::kExitUnexpectedError},
        Case{"ExternalPumpTaskThrows", L"--external-message-pump", End::kLoopTaskThrows,
             client::kExitUnexpectedError},
        Case{"StartupStepThrows", L"", End::kStartupStepThrows, client::kExitUnexpectedError}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
