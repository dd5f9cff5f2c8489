// Runs one test in a process of its own. The engine starts once per process, so a test that
// initialises it is re-run alone in a new process of the test executable:
//
//   TEST_F(EngineTest, Something) {
//     RUN_IN_FRESH_PROCESS();
//     ... the test, run only in the child ...
//   }
//
// Fixtures do their engine work only where InFreshProcessChild() is true. The parent records a
// failure when the child fails, crashes or does not end within two minutes.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orvel_test {

inline constexpr char kFreshProcessVariable[] = "ORVEL_FRESH_PROCESS_TEST";

inline std::string CurrentTestName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

// True in the child process that runs the current test alone.
inline bool InFreshProcessChild() {
  const char* name = std::getenv(kFreshProcessVariable);
  return name && CurrentTestName() == name;
}

// The child's exit status, or -1 when it had to be killed after `timeout`.
inline int WaitBounded(pid_t pid, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (true) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Re-runs the current test alone in a new process of this executable; true when it passed.
inline bool RunCurrentTestInFreshProcess() {
  const std::string name = CurrentTestName();
  const std::string filter = "--gtest_filter=" + name;
  const std::string variable = std::string(kFreshProcessVariable) + "=" + name;
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (std::string(*entry).rfind(std::string(kFreshProcessVariable) + "=", 0) != 0) {
      environment.push_back(*entry);
    }
  }
  environment.push_back(variable);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe";
  std::vector<char*> argv = {exe.data(), const_cast<char*>(filter.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
    ADD_FAILURE() << "Could not start a fresh process for " << name;
    return false;
  }
  const int status = WaitBounded(pid, std::chrono::seconds(120));
  if (status == -1) {
    ADD_FAILURE() << name << " did not end in its own process within two minutes";
    return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << name << " failed in its own process (status " << status << ")";
    return false;
  }
  return true;
}

}  // namespace orvel_test

#define RUN_IN_FRESH_PROCESS()                         \
  do {                                                 \
    if (!::orvel_test::InFreshProcessChild()) {        \
      ::orvel_test::RunCurrentTestInFreshProcess();    \
      return;                                          \
    }                                                  \
  } while (false)
