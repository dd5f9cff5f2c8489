// What the browser process's start-up hands the engine and the store, and the order of its lockdown
// steps, each test in a process of its own: the program runs until the capture detection starts,
// the test looks around at that moment and then closes every window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/orvel_configuration.h"
#include "lockdown/orvel_cef_client.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/sim/audio_sim.h"
#include "platform/win/sim/keyboard_sim.h"
#include "platform/win/sim/runtime_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "startup/cefclient_win.h"
#include "shell/main_context.h"
#include "shell/root_window_manager.h"
#include "tests/support/entry_point.h"
#include "tests/support/fresh_process.h"

namespace {

class StartupSettingsTest : public orvel_test::EntryPointTest {
 protected:
  void TearDown() override {
    if (orvel_test::InFreshProcessChild()) {
      win_sim::SetRuntimeCallHook(win_sim::RuntimeCall::kActivateGameBar, {});
    }
    EntryPointTest::TearDown();
  }

  // Runs the browser process's start-up with `sandbox_info`; `at_detection` runs on the main
  // thread when the capture and game-bar detection makes its first call, then every window closes.
  int RunUntilDetection(void* sandbox_info, std::function<void()> at_detection) {
    win_sim::SetRuntimeCallHook(win_sim::RuntimeCall::kActivateGameBar, [at_detection] {
      at_detection();
      win_sim::SetRuntimeCallHook(win_sim::RuntimeCall::kActivateGameBar, {});
      CefPostTask(TID_UI, base::BindOnce([] {
        client::MainContext::Get()->GetRootWindowManager()->CloseAllWindows(true);
      }));
    });
    return RunProgram(nullptr, sandbox_info);
  }
};

TEST_F(StartupSettingsTest, WithoutSandboxInformationTheEngineRunsWithoutSandbox) {
  RUN_IN_FRESH_PROCESS();
  EXPECT_EQ(RunUntilDetection(nullptr, [] {}), 0);
  EXPECT_EQ(cef_sim::InitializedSettings().no_sandbox, 1);
  // The icon group of the bootstrap executable.
  EXPECT_EQ(cef_sim::InitializedSettings().chrome_app_icon_id, 32512);
}

TEST_F(StartupSettingsTest, WithSandboxInformationTheSandboxStaysOn) {
  RUN_IN_FRESH_PROCESS();
  int sandbox_info = 0;
  EXPECT_EQ(RunUntilDetection(&sandbox_info, [] {}), 0);
  EXPECT_EQ(cef_sim::InitializedSettings().no_sandbox, 0);
  EXPECT_EQ(cef_sim::InitializedSettings().chrome_app_icon_id, 32512);
}

// The keyboard filter is on before the detection starts, so a failing detection's box is already
// under the filter; the main window is the native top-most one (the application's command line
// asks for native hosting unless Views is asked for).
TEST_F(StartupSettingsTest, KeyboardFilterIsOnBeforeDetectionInTheNativeTopMostWindow) {
  RUN_IN_FRESH_PROCESS();
  size_t hooks_at_detection = 0;
  bool uses_views = true;
  std::vector<HWND> native_windows;
  bool topmost = false;
  EXPECT_EQ(RunUntilDetection(nullptr,
                              [&] {
                                hooks_at_detection = win_sim::Hooks().size();
                                uses_views = client::MainContext::Get()->UseViewsGlobal();
                                native_windows = win_sim::WindowsOfClass(L"ORVELCORVANE");
                                const auto info = native_windows.empty()
                                                      ? std::nullopt
                                                      : win_sim::GetWindowInfo(native_windows[0]);
                                topmost = info && info->topmost;
                              }),
            0);
  EXPECT_EQ(hooks_at_detection, 1u) << "the keyboard hook must be installed before detection";
  EXPECT_FALSE(uses_views) << "the start-up must ask for native hosting (\"use-native\")";
  EXPECT_EQ(native_windows.size(), 1u);
  EXPECT_TRUE(topmost);
}

// The application's command line always carries "use-alloy-style" and "use-native". Without the
// second the main window becomes a Views window that does not exist yet when the test closes every
// window, so the program would run on: the test names the missing switch and ends at once.
TEST_F(StartupSettingsTest, CommandLineAsksForAlloyStyleAndNativeHosting) {
  RUN_IN_FRESH_PROCESS();
  std::vector<std::string> missing;
  EXPECT_EQ(RunUntilDetection(nullptr,
                              [&] {
                                CefRefPtr<CefCommandLine> command_line =
                                    client::MainContext::Get()->GetCommandLine();
                                for (const char* name : {"use-alloy-style", "use-native"}) {
                                  if (!command_line->HasSwitch(name)) missing.push_back(name);
                                }
                                if (missing.empty()) return;
                                for (const std::string& name : missing) {
                                  ADD_FAILURE() << "the start-up does not append \"" << name
                                                << "\" to the application's command line";
                                }
                                std::fflush(stdout);
                                std::_Exit(1);
                              }),
            0);
  EXPECT_TRUE(missing.empty());
}

// The store's volume control is the system's: a level set through it reaches the output device.
TEST_F(StartupSettingsTest, StoreControlsTheSystemVolume) {
  RUN_IN_FRESH_PROCESS();
  win_sim::SetMasterVolume(0.8f);
  bool set = false;
  float level_after_set = 0;
  EXPECT_EQ(RunUntilDetection(nullptr,
                              [&] {
                                VolumeControl* volume =
                                    OrvelConfiguration::Instance().GetVolumeControl();
                                ASSERT_NE(volume, nullptr);
                                set = volume->SetLevel(0.25f);
                                level_after_set = win_sim::MasterVolume();
                              }),
            0);
  EXPECT_TRUE(set);
  EXPECT_FLOAT_EQ(level_after_set, 0.25f);
}

}  // namespace
