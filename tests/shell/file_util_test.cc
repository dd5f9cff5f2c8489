#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <string>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/sim/engine_threads.h"
#include "shell/file_util.h"

namespace {

namespace fs = boost::filesystem;

class ReadWholeFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // A folder name with non-ASCII letters, as in a student's profile path.
    dir_ = fs::temp_directory_path() / fs::unique_path("orvel-Prüfung-Ærø-%%%%%%");
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path.string(), std::ios::binary) << bytes;
    return path.string();
  }

  fs::path dir_;
};

TEST_F(ReadWholeFileTest, ReadsUpToTheMaximumSizeExactly) {
  const std::string bytes(70000, 'x');  // more than one read chunk
  const std::string path = WriteFile("schülerdaten.bin", bytes);

  std::string contents = "stale";
  EXPECT_TRUE(client::ReadWholeFile(path, &contents, bytes.size()));
  EXPECT_EQ(contents, bytes);

  EXPECT_FALSE(client::ReadWholeFile(path, &contents, bytes.size() - 1));
  EXPECT_EQ(contents, bytes.substr(0, bytes.size() - 1));

  EXPECT_TRUE(client::ReadWholeFile(path, nullptr));
}

TEST_F(ReadWholeFileTest, KeepsBytesAsTheyAre) {
  const std::string bytes("line\r\nnul\0end\x1a", 15);
  std::string contents;
  EXPECT_TRUE(client::ReadWholeFile(WriteFile("raw", bytes), &contents));
  EXPECT_EQ(contents, bytes);
}

TEST_F(ReadWholeFileTest, MissingFileFails) {
  std::string contents = "stale";
  EXPECT_FALSE(client::ReadWholeFile((dir_ / "missing").string(), &contents));
  EXPECT_EQ(contents, "");
}

TEST_F(ReadWholeFileTest, RefusedOnTheEngineUiAndIoThreads) {
  const std::string path = WriteFile("page.html", "<html>");
  cef_sim::ScopedEngineThreads threads;  // this thread is the UI thread
  EXPECT_FALSE(client::ReadWholeFile(path, nullptr));

  bool on_io = true, on_file = false;
  CefPostTask(TID_IO, base::BindOnce([&] { on_io = client::ReadWholeFile(path, nullptr); }));
  CefPostTask(TID_FILE_USER_BLOCKING,
              base::BindOnce([&] { on_file = client::ReadWholeFile(path, nullptr); }));
  ASSERT_TRUE(cef_sim::RunUntilIdle());
  EXPECT_FALSE(on_io);
  EXPECT_TRUE(on_file);
}

TEST(FileExtensionOfTest, TakesTheTextAfterTheLastDot) {
  EXPECT_EQ(client::FileExtensionOf("logo.png"), "png");
  EXPECT_EQ(client::FileExtensionOf("menu_icon.1x.png"), "png");
  EXPECT_EQ(client::FileExtensionOf("README"), "");
  EXPECT_EQ(client::FileExtensionOf("archive."), "");
}

}  // namespace
