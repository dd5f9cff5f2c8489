// The program run through its entry point in this process, on the simulated desktop, each test in a
// process of its own (the engine starts once per process): the installed program of
// InstalledProgramTest with its libraries and string table, the command line's switches and the
// monitors; and the helpers a test uses to drive the running program from another thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/sim/system_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "startup/cefclient_win.h"
#include "shell/main_context.h"
#include "shell/root_window_manager.h"
#include "tests/support/fresh_process.h"
#include "tests/support/installed_program.h"
#include "tests/support/wait_until.h"

namespace orvel_test {

inline constexpr wchar_t kInstalledExecutable[] = L"\"C:\\Program Files\\Orvel\\OrvelCorvane.exe\"";

// Runs `f` on the engine's UI thread and waits for its result. The UI thread not answering ends
// the process: the test can go no further.
template <class F>
auto OnUi(F f) -> decltype(f()) {
  using Result = decltype(f());
  auto promise = std::make_shared<std::promise<Result>>();
  std::future<Result> future = promise->get_future();
  CefPostTask(TID_UI, base::BindOnce(
                          [](std::shared_ptr<std::promise<Result>> promise, F f) {
                            if constexpr (std::is_void_v<Result>) {
                              f();
                              promise->set_value();
                            } else {
                              promise->set_value(f());
                            }
                          },
                          promise, std::move(f)));
  if (future.wait_for(kSafetyLimit) != std::future_status::ready) {
    ADD_FAILURE() << "the UI thread did not answer";
    std::abort();
  }
  return future.get();
}

// Waits until `done`, asked on the UI thread, holds; false after the safety limit.
inline bool WaitOnUi(const std::function<bool()>& done) {
  return WaitUntil([&] { return OnUi([&] { return done(); }); });
}

inline client::RootWindowManager* Manager() {
  client::MainContext* context = client::MainContext::Get();
  return context ? context->GetRootWindowManager() : nullptr;
}

class EntryPointTest : public InstalledProgramTest {
 protected:
  void SetUp() override {
    if (!InFreshProcessChild()) return;
    InstalledProgramTest::SetUp();
    if (HasFatalFailure()) return;
    win_sim::Reset();
    win_sim::SetDiskRoot(disk_);
    win_sim::SetClockFollowsRealTime(true);
    cef_sim::SetUseVirtualClock(false);
    const std::filesystem::path install = disk_ / kInstallFolderOnDisk;
    std::filesystem::create_directories(install);
    std::filesystem::create_symlink(std::filesystem::path(ORVEL_BOOTSTRAP_DIR) / "libcef.dll", install / "libcef.dll");
    HMODULE library = GetModuleHandleW(L"OrvelCorvane.dll");
    win_sim::AddStringResource(library, 101, L"ORVELCORVANE");
    win_sim::AddStringResource(library, 103, L"orvelcorvane");
  }
  void TearDown() override {
    if (!InFreshProcessChild()) return;
    InstalledProgramTest::TearDown();
  }

  // Switches after the executable on the command line, e.g. L"--use-views".
  void SetSwitches(const std::wstring& switches) { switches_ = switches; }

  // Runs the program, with the sandbox information the bootstrap would hand it; with a driver,
  // `driver` works from another thread once the keyboard filter is on (the engine runs by then).
  // The program's exit code. A driver that stopped early (a failed assertion) closes every window
  // so that the program ends.
  int RunProgram(const std::function<void()>& driver = nullptr, void* sandbox_info = nullptr) {
    win_sim::SetCommandLine(std::wstring(kInstalledExecutable) +
                            (switches_.empty() ? L"" : L" " + switches_));
    for (int i = 1; i < monitors_; ++i) {
      const LONG left = 1920 * i;
      win_sim::AddMonitor(RECT{left, 0, left + 1920, 1080}, RECT{left, 0, left + 1920, 1040});
    }
    std::thread thread;
    if (driver) {
      thread = std::thread([&] {
        if (WaitUntil([] { return !win_sim::Hooks().empty(); })) {
          driver();
        } else {
          ADD_FAILURE() << "the keyboard filter never came on";
        }
        if (::testing::Test::HasFailure()) {
          OnUi([] {
            if (client::RootWindowManager* manager = Manager()) manager->CloseAllWindows(true);
          });
        }
      });
    }
    const int exit_code = client::RunMain(GetModuleHandleW(nullptr), sandbox_info, nullptr);
    if (thread.joinable()) thread.join();
    return exit_code;
  }

  std::wstring switches_;
};

}  // namespace orvel_test
