/*
 * Checks that the client's root cache folder starts empty, that a unique temporary folder made in
 * it is deleted with its files when the client goes, and that the default VolumeControl reports
 * success for every call.
 */
#include "lockdown/orvel_cef_client.h"
#include "tests/support/null_cef_client.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace {

TEST(OrvelCefClientTest, CacheFolderStartsEmptyAndGoesWithTheFacade) {
  std::filesystem::path folder;
  {
    NullCefClient client;
    EXPECT_TRUE(client.root_cache_dir.IsEmpty());
    ASSERT_TRUE(client.root_cache_dir.CreateUniqueTempDir());
    folder = client.root_cache_dir.GetPath().ToString();
    std::ofstream(folder / "Cache.dat") << "cached";
    ASSERT_TRUE(std::filesystem::exists(folder / "Cache.dat"));
  }
  // The folder still held Cache.dat, so the whole tree must go, not just an empty folder.
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(VolumeControlTest, DoNothingControlReportsSuccess) {
  VolumeControl control;
  EXPECT_TRUE(control.SetLevel(0.5f));
  EXPECT_TRUE(control.Mute());
  EXPECT_TRUE(control.Restore());
  EXPECT_TRUE(control.SetLevel(0.0f));
}

}  // namespace
