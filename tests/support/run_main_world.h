// The simulated machine a whole browser process runs on when a test calls RunMain itself (in a
// fresh process): a disk of its own, the user's configuration file, the engine's library in the
// installation folder and the library's string table.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/cef/sim/engine_sim.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/sim/win_sim.h"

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

}  // namespace orvel_test
