// Rewriting the configuration file: the new content arrives whole, keeps the old file's permission
// bits (owner only for a new file: it holds the secret), and never goes through a link planted
// beside it.
#include "config/atomic_file_write.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class AtomicFileWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "atomic-write-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    target_ = (folder_ / "OrvelConfiguration.json").string();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  static std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  static mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }
  // Names in the folder other than the target: what a write left behind.
  int Leftovers() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (entry.path().filename() != "OrvelConfiguration.json") ++count;
    }
    return count;
  }

  fs::path folder_;
  std::string target_;
};

TEST_F(AtomicFileWriteTest, NewContentKeepsTheModeOfTheFileItReplaces) {
  const mode_t modes[] = {0600, 0640, 0644, 0660};
  for (mode_t mode : modes) {
    std::ofstream(target_) << "old";
    ASSERT_EQ(::chmod(target_.c_str(), mode), 0);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(target_, "new\n", &error)) << error;
    EXPECT_EQ(Read(target_), "new\n");
    EXPECT_EQ(ModeOf(target_), mode) << std::oct << mode;
    EXPECT_EQ(Leftovers(), 0);
  }
}

TEST_F(AtomicFileWriteTest, NewFileIsReadableByItsOwnerOnly) {
  const mode_t old_mask = ::umask(0);  // a lax creation mask must not widen it either
  std::string error;
  const bool written = WriteFileAtomically(target_, "{}\n", &error);
  ::umask(old_mask);
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(ModeOf(target_), 0600u);
  EXPECT_EQ(Read(target_), "{}\n");
}

TEST_F(AtomicFileWriteTest, LinksPlantedAtTemporaryNamesReceiveNothing) {
  const fs::path victim = folder_ / "victim";
  std::ofstream(victim) << "untouched";
  // Links at the names a writer could pick: the process id, as earlier versions used, and a few
  // fixed suffixes.
  for (const std::string& suffix : {std::to_string(::getpid()), std::string("0"),
                                    std::string("00000000")}) {
    fs::create_symlink(victim, target_ + ".tmp-" + suffix);
  }
  std::ofstream(target_) << "old";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(target_, "new\n", &error)) << error;
  EXPECT_EQ(Read(victim), "untouched");
  EXPECT_EQ(Read(target_), "new\n");
  EXPECT_FALSE(fs::is_symlink(target_));
  for (const auto& entry : fs::directory_iterator(folder_)) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
      EXPECT_TRUE(fs::is_symlink(entry.symlink_status())) << entry.path() << " is no planted link";
    }
  }
}

TEST_F(AtomicFileWriteTest, FailedReplacementLeavesNoTemporaryFile) {
  // A folder holds the target's name: the rename fails.
  fs::create_directories(fs::path(target_) / "kept");
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(target_, "new\n", &error));
  EXPECT_EQ(error.rfind("rename: ", 0), 0u) << error;
  EXPECT_TRUE(fs::is_directory(fs::path(target_) / "kept"));
  EXPECT_EQ(Leftovers(), 0);

  // A folder that does not exist: nothing can be created.
  error.clear();
  EXPECT_FALSE(WriteFileAtomically((folder_ / "missing" / "file.json").string(), "x", &error));
  EXPECT_EQ(error.rfind("open: ", 0), 0u) << error;
}

}  // namespace
