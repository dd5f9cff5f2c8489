// The single-instance lock between real processes: a forked child holds the lock as the first
// instance does.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "config/config_file_paths.h"
#include "config/instance_lock.h"
#include "config/orvel_configuration.h"
#include "platform/cef/sim/log_sink.h"
#include "tests/config/config_test_env.h"

namespace {

class InstanceLockTest : public ConfigTestEnv {
 protected:
  void SetUp() override {
    ConfigTestEnv::SetUp();
    WriteFile(LocalFile(L"OrvelConfiguration.json"), R"({"config": {}})");
  }
  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    ConfigTestEnv::TearDown();
  }

  // Forks a process that takes the lock as another instance does (a write lock on the whole file)
  // and holds it until it is killed. True once it holds it. The child only makes system calls: a
  // child forked from a process with threads must not allocate, since another thread may have held
  // the allocator's lock at the fork.
  bool StartFirstInstance() {
    const std::string path = LocalFile(L"oc.lock").string();
    int ready[2];
    if (pipe(ready) != 0) return false;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      struct flock lock = {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      const int file = open(path.c_str(), O_RDWR | O_CREAT, 0666);
      const char result = file >= 0 && fcntl(file, F_SETLK, &lock) == 0 ? 'L' : 'F';
      if (write(ready[1], &result, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char result = 0;
    bool locked = read(ready[0], &result, 1) == 1 && result == 'L';
    close(ready[0]);
    return locked;
  }
  void StopFirstInstance() {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    child_ = -1;
  }

  pid_t child_ = -1;
  RecordingClient client_;
};

TEST_F(InstanceLockTest, FirstStartCreatesAndTakesTheLock) {
  cef_sim::ScopedLogCapture capture;
  OrvelConfiguration config;
  EXPECT_EQ(config.Init(&client_), 0);
  EXPECT_TRUE(std::filesystem::exists(LocalFile(L"oc.lock")));
  EXPECT_TRUE(capture.Contains("***************Successfully obtained lock file"));
}

TEST_F(InstanceLockTest, SecondInstanceIsRefusedUntilTheFirstDies) {
  ASSERT_TRUE(StartFirstInstance());
  {
    cef_sim::ScopedLogCapture capture;
    OrvelConfiguration config;
    EXPECT_EQ(config.Init(&client_), -1);
    EXPECT_TRUE(capture.Contains(
        "**************** Unable to obtain lockfile (C:\\Users\\student\\AppData\\Local\\oc.lock), "
        "exiting browser",
        2));
  }
  StopFirstInstance();
  cef_sim::ScopedLogCapture capture;
  OrvelConfiguration config;
  EXPECT_EQ(config.Init(&client_), 0);
  EXPECT_TRUE(capture.Contains("***************Successfully obtained lock file"));
}

TEST_F(InstanceLockTest, ReadOnlyLockFileFromEarlierIsMadeWritableAndLocked) {
  const std::filesystem::path lock_file = LocalFile(L"oc.lock");
  WriteFile(lock_file, "");
  ASSERT_EQ(chmod(lock_file.c_str(), 0444), 0);
  OrvelConfiguration config;
  EXPECT_EQ(config.Init(&client_), 0);
  struct stat status {};
  ASSERT_EQ(stat(lock_file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0777u);
  // Held now: another process is refused.
  EXPECT_FALSE(StartFirstInstance());
}

TEST_F(InstanceLockTest, UnusableLockFileLetsStartUpGoOn) {
  std::filesystem::create_directories(LocalFile(L"oc.lock") / "blocking");
  cef_sim::ScopedLogCapture capture;
  OrvelConfiguration config;
  EXPECT_EQ(config.Init(&client_), 0);
  EXPECT_TRUE(capture.Contains("Could not use the lock file (", 2));
}

}  // namespace
