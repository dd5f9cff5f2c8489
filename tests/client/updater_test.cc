#include "bridge/orvel_update_win.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/sim/process_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/winerror.h"
#include "tests/support/win_sim_fixture.h"

namespace {

constexpr int kWaitMs = 10000;

constexpr wchar_t kProgramFolder[] = L"C:\\Program Files\\Orvel";
constexpr wchar_t kStartFolder[] = L"C:\\Exams";

class UpdaterTest : public WinSimTest {
 protected:
  void SetUp() override {
    WinSimTest::SetUp();
    win_sim::ResetProcesses();
    win_sim::SetExecutablePath(std::wstring(kProgramFolder) + L"\\OrvelCorvane.exe");
    std::filesystem::create_directories(win_sim::HostPath(kProgramFolder));
    // Started from another folder, as from a shortcut or a download folder.
    win_sim::SetCurrentDirectory(kStartFolder);
    std::filesystem::create_directories(win_sim::HostPath(kStartFolder));
  }

  void TearDown() override {
    win_sim::ResetProcesses();
    WinSimTest::TearDown();
  }

  // An updater that writes each argument it receives on a line of args.txt beside itself.
  void InstallUpdater(const std::wstring& folder = kProgramFolder) {
    const auto path = win_sim::HostPath(folder + L"\\updater.exe");
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> "
                           "\"$(dirname \"$0\")/args.txt\"\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }

  std::string RecordedArguments(const std::wstring& folder = kProgramFolder) {
    std::ifstream in(win_sim::HostPath(folder + L"\\args.txt"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(UpdaterTest, StartsUpdaterFromTheExecutableFolderWithTheAddress) {
  InstallUpdater();
  cef_sim::ScopedLogCapture log;
  const std::string url = "https://updates.example.org/orvel/config.xml?channel=stable&v=2";

  EXPECT_EQ(GetUpdater()->Update(url), UPDATER_STARTED);

  ASSERT_TRUE(win_sim::WaitForStartedProcesses(kWaitMs));
  const auto started = win_sim::StartedProcesses();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].application_name, L"C:\\Program Files\\Orvel\\updater.exe");
  EXPECT_EQ(started[0].command_line,
            L" /silentall -nofreqcheck -url "
            L"https://updates.example.org/orvel/config.xml?channel=stable&v=2");
  EXPECT_EQ(started[0].startup_info_size, 104u);
  EXPECT_EQ(started[0].inherit_handles, FALSE);
  EXPECT_EQ(started[0].creation_flags, 0u);
  EXPECT_EQ(started[0].exit_code, 0);
  EXPECT_EQ(RecordedArguments(), "/silentall\n-nofreqcheck\n-url\n" + url + "\n");
  EXPECT_EQ(win_sim::OpenHandleCount(), 0) << "process and thread handles are closed at once";

  EXPECT_TRUE(log.Contains("Updater Config File URL: " + url));
  EXPECT_TRUE(log.Contains("Updater File Binary: C:\\Program Files\\Orvel\\updater.exe"));
  EXPECT_TRUE(log.Contains(
      "Updater URL Detected.  Using:  /silentall -nofreqcheck -url " + url));
}

TEST_F(UpdaterTest, StartsTheUpdaterBesideAnExecutableInAFolderOfAnyScript) {
  const wchar_t* folders[] = {L"C:\\Программы\\Тестирование", L"C:\\Εξετάσεις\\Πρόγραμμα",
                              L"D:\\考试\\程序"};
  for (const std::wstring folder : folders) {
    win_sim::ResetProcesses();
    win_sim::SetExecutablePath(folder + L"\\OrvelCorvane.exe");
    InstallUpdater(folder);
    EXPECT_EQ(LaunchUpdater("https://updates.example.org/c.xml"), UPDATER_STARTED);
    ASSERT_TRUE(win_sim::WaitForStartedProcesses(kWaitMs));
    ASSERT_EQ(win_sim::StartedProcesses().size(), 1u);
    EXPECT_EQ(win_sim::StartedProcesses()[0].application_name, folder + L"\\updater.exe");
    EXPECT_EQ(RecordedArguments(folder),
              "/silentall\n-nofreqcheck\n-url\nhttps://updates.example.org/c.xml\n");
  }
}

TEST_F(UpdaterTest, EachRequestStartsAnotherUpdater) {
  InstallUpdater();
  EXPECT_EQ(LaunchUpdater("http://a.example.org/1"), UPDATER_STARTED);
  EXPECT_EQ(LaunchUpdater("http://a.example.org/2"), UPDATER_STARTED);
  ASSERT_TRUE(win_sim::WaitForStartedProcesses(kWaitMs));
  EXPECT_EQ(win_sim::StartedProcesses().size(), 2u);
  const std::string args = RecordedArguments();
  EXPECT_NE(args.find("http://a.example.org/1\n"), std::string::npos);
  EXPECT_NE(args.find("http://a.example.org/2\n"), std::string::npos);
}

TEST_F(UpdaterTest, MissingUpdaterLogsTheSystemText) {
  cef_sim::ScopedLogCapture log;
  EXPECT_EQ(LaunchUpdater("https://updates.example.org/c.xml"), UPDATER_PROCESS_FAILED);
  EXPECT_TRUE(log.Contains("Updater Launch Error: The system cannot find the file specified.",
                           cef_logging::LOGGING_ERROR));
  EXPECT_TRUE(win_sim::StartedProcesses().empty());
  EXPECT_EQ(win_sim::OutstandingLocalMemory(), 0) << "the message text is freed";
}

TEST_F(UpdaterTest, FailureWithoutErrorCodeIsUnknown) {
  InstallUpdater();
  win_sim::FailNextProcessCreation(0);
  cef_sim::ScopedLogCapture log;
  EXPECT_EQ(LaunchUpdater("https://updates.example.org/c.xml"), UPDATER_PROCESS_FAILED);
  EXPECT_TRUE(log.Contains("Updater Launch Error: UNKNOWN", cef_logging::LOGGING_ERROR));
}

// A program planted in the folder the browser was started from is never run.
TEST_F(UpdaterTest, UpdaterInTheCurrentDirectoryIsNeverRun) {
  InstallUpdater(kStartFolder);
  cef_sim::ScopedLogCapture log;
  EXPECT_EQ(LaunchUpdater("https://updates.example.org/c.xml"), UPDATER_PROCESS_FAILED);
  EXPECT_TRUE(log.Contains("Updater File Binary: C:\\Program Files\\Orvel\\updater.exe"));
  EXPECT_TRUE(log.Contains("Updater Launch Error: The system cannot find the file specified.",
                           cef_logging::LOGGING_ERROR));
  EXPECT_TRUE(win_sim::StartedProcesses().empty());
  EXPECT_EQ(RecordedArguments(kStartFolder), "");
}

TEST_F(UpdaterTest, CurrentDirectoryPlaysNoPart) {
  InstallUpdater();
  win_sim::SetCurrentDirectoryFailure(ERROR_ACCESS_DENIED);
  EXPECT_EQ(LaunchUpdater("https://updates.example.org/c.xml"), UPDATER_STARTED);
  ASSERT_TRUE(win_sim::WaitForStartedProcesses(kWaitMs));
  ASSERT_EQ(win_sim::StartedProcesses().size(), 1u);
  EXPECT_EQ(win_sim::StartedProcesses()[0].application_name,
            L"C:\\Program Files\\Orvel\\updater.exe");
}

TEST_F(UpdaterTest, ExecutableWithoutFolderStartsNothing) {
  InstallUpdater(kStartFolder);
  win_sim::SetExecutablePath(L"OrvelCorvane.exe");
  cef_sim::ScopedLogCapture log;
  EXPECT_EQ(LaunchUpdater("https://updates.example.org/c.xml"), UPDATER_PROCESS_FAILED);
  EXPECT_TRUE(log.Contains("Updater Launch Error: ", cef_logging::LOGGING_ERROR));
  EXPECT_TRUE(win_sim::StartedProcesses().empty());
}

TEST_F(UpdaterTest, CredentialsInTheAddressAreMaskedInTheLog) {
  InstallUpdater();
  cef_sim::ScopedLogCapture log;
  const std::string url = "https://user:hunter2@updates.example.org/c.xml";
  EXPECT_EQ(GetUpdater()->Update(url), UPDATER_STARTED);
  ASSERT_TRUE(win_sim::WaitForStartedProcesses(kWaitMs));
  EXPECT_EQ(RecordedArguments(), "/silentall\n-nofreqcheck\n-url\n" + url + "\n");
  EXPECT_TRUE(log.Contains("Updater Config File URL: https://********@updates.example.org/c.xml"));
  EXPECT_TRUE(log.Contains(
      "Updater URL Detected.  Using:  /silentall -nofreqcheck -url "
      "https://********@updates.example.org/c.xml"));
  EXPECT_FALSE(log.Contains("hunter2"));
}

TEST_F(UpdaterTest, EmptyAddressStartsTheUpdaterWithoutCommandLine) {
  InstallUpdater();
  cef_sim::ScopedLogCapture log;
  EXPECT_EQ(GetUpdater()->Update(""), UPDATER_STARTED);
  ASSERT_TRUE(win_sim::WaitForStartedProcesses(kWaitMs));
  const auto started = win_sim::StartedProcesses();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].application_name, L"C:\\Program Files\\Orvel\\updater.exe");
  EXPECT_EQ(started[0].command_line, std::nullopt) << "none at all, not an empty one";
  EXPECT_EQ(started[0].program_command_line, L"\"C:\\Program Files\\Orvel\\updater.exe\"");
  EXPECT_EQ(started[0].exit_code, 0);
  EXPECT_EQ(RecordedArguments(), "") << "no arguments at all";
  EXPECT_FALSE(log.Contains("Updater URL Detected"));
}

TEST_F(UpdaterTest, RefusedAddressesStartNothing) {
  InstallUpdater();
  const char* refused[] = {
      "updates.example.org/c.xml",
      "ftp://updates.example.org/c.xml",
      "file:///C:/Exams/c.xml",
      "https://updates.example.org/c.xml -url https://evil.example/x",
      "https://updates.example.org/c.xml\"",
      "https://updates.example.org/c.xml'",
      "https://updates.example.org/c.xml\t",
      "https://updates.example.org/c.xml\n",
      "https://updates.example.org/\x7f",
      "https://updates.example.org/caf\xc3\xa9",
      "https:///no-host",
  };
  for (const char* url : refused) {
    cef_sim::ScopedLogCapture log;
    EXPECT_EQ(GetUpdater()->Update(url), UPDATER_PROCESS_FAILED) << url;
    EXPECT_TRUE(log.Contains("Updater Launch Error:", cef_logging::LOGGING_ERROR)) << url;
    EXPECT_FALSE(log.Contains("Updater Config File URL")) << url;
  }
  EXPECT_TRUE(win_sim::StartedProcesses().empty());
}

TEST(UpdaterAccessorTest, IsOneUpdaterWinThatRunsNothing) {
  Updater* updater = GetUpdater();
  EXPECT_EQ(GetUpdater(), updater);
  EXPECT_NE(dynamic_cast<UpdaterWin*>(updater), nullptr);
  EXPECT_EQ(updater->Run(), UPDATER_PROCESS_FAILED);
}

}  // namespace
