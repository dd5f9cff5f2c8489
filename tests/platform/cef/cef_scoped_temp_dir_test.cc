/*
 * Checks the scoped temporary folder. It creates one unique folder, either directly in the system
 * temp directory or under a given base. On destruction it removes that folder with everything
 * inside, unless Delete already removed it or Take handed it over.
 */
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>

#include "platform/cef/cef_scoped_temp_dir.h"

namespace fs = boost::filesystem;

namespace {

TEST(CefScopedTempDirTest, DeletesFolderAndContentOnDestruction) {
  std::string path;
  {
    CefScopedTempDir dir;
    EXPECT_TRUE(dir.IsEmpty());
    ASSERT_TRUE(dir.CreateUniqueTempDir());
    EXPECT_FALSE(dir.CreateUniqueTempDir());  // one folder per object
    path = dir.GetPath().ToString();
    EXPECT_TRUE(dir.IsValid());
    // The name begins with "scoped_dir" and the folder sits directly in the system temp directory.
    EXPECT_EQ(fs::path(path).filename().string().rfind("scoped_dir", 0), 0u);
    EXPECT_EQ(fs::path(path).parent_path(), fs::temp_directory_path());
    fs::create_directories(fs::path(path) / "cache" / "deep");
    std::ofstream(fs::path(path / fs::path("cache") / "deep" / "f.txt").string()) << "data";
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(CefScopedTempDirTest, UnderPathTakeAndDelete) {
  CefScopedTempDir parent;
  ASSERT_TRUE(parent.CreateUniqueTempDir());
  const fs::path base = fs::path(parent.GetPath().ToString()) / "Prüfung" / "profile";

  CefScopedTempDir a;
  // The base does not exist yet and has a non-ASCII part; creation must make the missing parents,
  // as the new folder's parent is expected to be base.
  ASSERT_TRUE(a.CreateUniqueTempDirUnderPath(base.string()));
  EXPECT_EQ(fs::path(a.GetPath().ToString()).parent_path(), base);
  const std::string a_path = a.GetPath().ToString();
  EXPECT_TRUE(a.Delete());
  EXPECT_FALSE(fs::exists(a_path));
  EXPECT_TRUE(a.IsEmpty());

  std::string kept;
  {
    CefScopedTempDir b;
    ASSERT_TRUE(b.CreateUniqueTempDirUnderPath(base.string()));
    // Take hands out the path and empties the object, so its destructor leaves the folder; parent,
    // destroyed last, removes it with its own tree.
    kept = b.Take().ToString();
    EXPECT_TRUE(b.IsEmpty());
  }
  EXPECT_TRUE(fs::is_directory(kept));
}

TEST(CefScopedTempDirTest, RefusesAnUnusableBase) {
  CefScopedTempDir parent;
  ASSERT_TRUE(parent.CreateUniqueTempDir());
  const fs::path file = fs::path(parent.GetPath().ToString()) / "a-file";
  std::ofstream(file.string()) << "x";
  CefScopedTempDir dir;
  // A regular file as base and an empty base are both refused, and the object stays empty.
  EXPECT_FALSE(dir.CreateUniqueTempDirUnderPath(file.string()));
  EXPECT_FALSE(dir.CreateUniqueTempDirUnderPath(""));
  EXPECT_TRUE(dir.IsEmpty());
}

}  // namespace
