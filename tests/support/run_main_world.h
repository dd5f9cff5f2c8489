// The simulated machine a whole browser process runs on when a test calls RunMain itself (in a
// fresh process): a disk of its own, the user's configuration file, the engine's library in the
// installation folder and the library's string table. And a fixture that runs the program on a
// site, step by step as its renderers report pages.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/cef/sim/browser_sim.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/sim/win_sim.h"
#include "shell/main_context.h"
#include "shell/root_window_manager.h"
#include "startup/cefclient_win.h"
#include "tests/support/fresh_process.h"

namespace orvel_test {

// Returns the disk's host folder (empty when it could not be made); the caller removes it.
inline std::filesystem::path SetUpRunMainWorld(const std::string& configuration,
                                               const std::filesystem::path& bootstrap_dir) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "orvel-runmain-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "no disk folder";
    return {};
  }
  const fs::path disk = pattern;
  win_sim::Reset();
  win_sim::SetDiskRoot(disk);
  win_sim::SetClockAdvancesWhenIdle(true);
  cef_sim::SetUseVirtualClock(false);
  const fs::path local = win_sim::HostPath(L"C:\\Users\\student\\AppData\\Local");
  fs::create_directories(local);
  std::ofstream(local / "OrvelConfiguration.json") << configuration;
  const fs::path install = win_sim::HostPath(L"C:\\Program Files\\Orvel");
  fs::create_directories(install);
  fs::create_symlink(bootstrap_dir / "libcef.dll", install / "libcef.dll");
  HMODULE library = GetModuleHandleW(L"OrvelCorvane.dll");
  win_sim::AddStringResource(library, 101, L"ORVELCORVANE");
  win_sim::AddStringResource(library, 103, L"orvelcorvane");
  return disk;
}

// The program through RunMain on a site of the test's (ORVEL_BOOTSTRAP_DIR names the folder of
// the engine's library), with renderer children. Steps run on the UI thread as the renderers
// report committed pages: a page commits after every message its renderer sent before it was
// handled, so no step waits on time.
class RunMainSiteTest : public ::testing::Test {
 protected:
  // One step: false to let a page go by, true once it took its page.
  using Step = std::function<bool(const cef_sim::RendererPageReport&)>;

  // In the test's own process only: the machine with `loader` as the testing application's address
  // and an empty site map.
  void SetUpSite(const std::string& loader) {
    disk_ = SetUpRunMainWorld(std::string(R"({"toolkitUrl": ")") + loader +
                                  R"(", "config": {"baseUrl": ")" + loader + R"("}})",
                              ORVEL_BOOTSTRAP_DIR);
    ASSERT_FALSE(disk_.empty());
    cef_sim::SetStartRenderers(true);
    cef_sim::ClearSiteMap();
  }
  void TearDown() override {
    if (!InFreshProcessChild()) return;
    cef_sim::SetRendererPageObserver(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(disk_, ignored);
  }

  // Runs the program; each reported page is offered to the next step. The last step ends the
  // program; a step that failed closes every window at once (the next page may never come).
  // Expects exit code 0 and every step to have taken its page.
  void RunSteps(const std::vector<Step>& steps) {
    std::vector<std::string> steps_done;
    cef_sim::SetRendererPageObserver([&](const cef_sim::RendererPageReport& page) {
      if (steps_done.size() < steps.size() && steps[steps_done.size()](page))
        steps_done.push_back(page.url.substr(0, 60));
      if (::testing::Test::HasFailure())
        client::MainContext::Get()->GetRootWindowManager()->CloseAllWindows(true);
    });
    const int exit_code = client::RunMain(GetModuleHandleW(nullptr), nullptr, nullptr);
    cef_sim::SetRendererPageObserver(nullptr);
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(steps_done.size(), steps.size()) << ::testing::PrintToString(steps_done);
  }

  std::filesystem::path disk_;
};

}  // namespace orvel_test
