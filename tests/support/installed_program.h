// The program as a student's machine holds it, for tests of the whole program: a simulated disk in
// a folder unique to this process with the student's configuration on it, and the number of
// monitors. The tests that start the bootstrap executable give these to it; EntryPointTest
// (tests/support/entry_point.h) sets up this process's simulated desktop with them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace orvel_test {

// Below the disk's root, as win_sim::HostPath maps the Windows paths.
inline constexpr char kLocalAppDataOnDisk[] = "C/Users/student/AppData/Local";
inline constexpr char kInstallFolderOnDisk[] = "C/Program Files/Orvel";

class InstalledProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-program-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    disk_ = root_ / "disk";
    std::filesystem::create_directories(disk_ / kLocalAppDataOnDisk);
    WriteConfiguration("{}");
  }
  void TearDown() override {
    if (root_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // The student's configuration file.
  std::filesystem::path ConfigurationFile() const {
    return disk_ / kLocalAppDataOnDisk / "OrvelConfiguration.json";
  }
  void WriteConfiguration(const std::string& text) const {
    std::ofstream(ConfigurationFile()) << text;
  }
  // Monitors of 1920 x 1080 side by side, the primary first.
  void SetMonitors(int count) { monitors_ = count; }

  std::filesystem::path root_;  // unique to this process; removed after the test
  std::filesystem::path disk_;  // the simulated disk's root
  int monitors_ = 1;
};

}  // namespace orvel_test
