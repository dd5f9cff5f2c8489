// A fresh simulated desktop per test, with its disk in a temporary host folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/win/sim/win_sim.h"

class WinSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win_sim::Reset();
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    disk_root_ = pattern;
    win_sim::SetDiskRoot(disk_root_);
  }
  void TearDown() override {
    win_sim::Reset();
    std::error_code ignored;
    std::filesystem::remove_all(disk_root_, ignored);
  }

  std::filesystem::path disk_root_;
};
