// The simulated desktop's program starts, as the updater launcher relies on them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win/errhandlingapi.h"
#include "platform/win/format_message.h"
#include "platform/win/handleapi.h"
#include "platform/win/process_launch.h"
#include "platform/win/processenv.h"
#include "platform/win/sim/command_line_split.h"
#include "platform/win/sim/process_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/winerror.h"
#include "tests/support/win_sim_fixture.h"

namespace {

struct SplitCase {
  const wchar_t* line;
  std::vector<std::wstring> args;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.args.size() << " args"; }

class SplitCommandLineTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, FollowsTheRuntimeRules) {
  EXPECT_EQ(win_sim::internal::SplitCommandLine(GetParam().line), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitCommandLineTest,
    testing::Values(
        SplitCase{L"", {L""}},
        // A leading blank leaves the program name empty.
        SplitCase{L" /silentall -url http://a/b?c=1&d",
                  {L"", L"/silentall", L"-url", L"http://a/b?c=1&d"}},
        SplitCase{L"\"C:\\Program Files\\x.exe\" a\tb", {L"C:\\Program Files\\x.exe", L"a", L"b"}},
        SplitCase{L"p \"a b\" c\"d e\"f", {L"p", L"a b", L"cd ef"}},
        SplitCase{L"p a\\\\\"b c\" d", {L"p", L"a\\b c", L"d"}},
        SplitCase{L"p a\\\"b", {L"p", L"a\"b"}},
        SplitCase{L"p a\\b\\\\ \"\"", {L"p", L"a\\b\\\\", L""}},
        SplitCase{L"p \"a\"\"b\"", {L"p", L"a\"b"}}));

class ProcessLaunchTest : public WinSimTest {
 protected:
  void SetUp() override {
    WinSimTest::SetUp();
    win_sim::ResetProcesses();
    std::filesystem::create_directories(win_sim::HostPath(L"C:\\Tools"));
  }
  void TearDown() override {
    win_sim::ResetProcesses();
    WinSimTest::TearDown();
  }

  void WriteFile(const std::wstring& path, const std::string& text, bool executable) {
    const auto host = win_sim::HostPath(path);
    std::ofstream(host) << text;
    std::filesystem::permissions(host, executable ? std::filesystem::perms::owner_all
                                                  : std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
  }

  DWORD FailedStart(const wchar_t* program) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    std::wstring line = L" x";
    EXPECT_FALSE(CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                &startup, &info));
    return GetLastError();
  }

};

TEST_F(ProcessLaunchTest, StartsARealProgramAndReapsIt) {
  WriteFile(L"C:\\Tools\\tool.exe", "#!/bin/sh\nexit 7\n", true);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  std::wstring line = L"tool.exe a";
  ASSERT_TRUE(CreateProcessW(L"C:\\Tools\\tool.exe", line.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, nullptr, &startup, &info));
  EXPECT_NE(info.dwProcessId, 0u);
  EXPECT_EQ(win_sim::OpenHandleCount(), 2);
  EXPECT_TRUE(CloseHandle(info.hProcess));
  EXPECT_TRUE(CloseHandle(info.hThread));
  EXPECT_FALSE(CloseHandle(info.hThread));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  ASSERT_TRUE(win_sim::WaitForStartedProcesses(10000));
  const auto started = win_sim::StartedProcesses();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(started[0].exited);
  EXPECT_EQ(started[0].exit_code, 7);
  EXPECT_EQ(started[0].argv.size(), 2u);
}

// The command line a program is started with: the one given, even an empty one; without one, its
// application name, which the program receives as its own name and nothing more.
TEST_F(ProcessLaunchTest, RecordsAMissingCommandLineApartFromAnEmptyOne) {
  WriteFile(L"C:\\Tools\\tool.exe", "#!/bin/sh\n", true);
  std::filesystem::create_directories(win_sim::HostPath(L"C:\\Program Files\\Orvel"));
  WriteFile(L"C:\\Program Files\\Orvel\\tool.exe", "#!/bin/sh\n", true);
  const struct {
    const wchar_t* program;
    const wchar_t* given;  // null: no command line
    std::optional<std::wstring> recorded;
    std::wstring started_with;
    size_t arguments;  // after the program's own name
  } cases[] = {
      {L"C:\\Tools\\tool.exe", nullptr, std::nullopt, L"C:\\Tools\\tool.exe", 0},
      {L"C:\\Program Files\\Orvel\\tool.exe", nullptr, std::nullopt,
       L"\"C:\\Program Files\\Orvel\\tool.exe\"", 0},
      {L"C:\\Tools\\tool.exe", L"", L"", L"", 0},
      {L"C:\\Tools\\tool.exe", L" -a b", L" -a b", L" -a b", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.started_with));
    win_sim::ResetProcesses();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    std::wstring given = c.given ? c.given : L"";
    ASSERT_TRUE(CreateProcessW(c.program, c.given ? given.data() : nullptr, nullptr, nullptr,
                               FALSE, 0, nullptr, nullptr, &startup, &info));
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    ASSERT_TRUE(win_sim::WaitForStartedProcesses(10000));
    const auto started = win_sim::StartedProcesses();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].command_line, c.recorded);
    EXPECT_EQ(started[0].program_command_line, c.started_with);
    EXPECT_EQ(started[0].argv.size(), 1 + c.arguments);
    EXPECT_EQ(started[0].exit_code, 0);
  }
}

struct StartError {
  const char* name;
  const wchar_t* program;
  DWORD error;
  const wchar_t* text;
};
void PrintTo(const StartError& e, std::ostream* os) { *os << e.name; }

class ProcessStartErrorTest : public ProcessLaunchTest,
                              public testing::WithParamInterface<StartError> {};

TEST_P(ProcessStartErrorTest, FailsWithTheSystemError) {
  WriteFile(L"C:\\Tools\\text.exe", "just text\n", true);
  WriteFile(L"C:\\Tools\\locked.exe", "#!/bin/sh\n", false);
  const DWORD error = FailedStart(GetParam().program);
  EXPECT_EQ(error, GetParam().error);

  LPWSTR text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  ASSERT_NE(length, 0u);
  EXPECT_EQ(std::wstring(text, length), GetParam().text);
  EXPECT_EQ(LocalFree(text), nullptr);
  EXPECT_EQ(win_sim::OutstandingLocalMemory(), 0);
  EXPECT_TRUE(win_sim::StartedProcesses().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProcessStartErrorTest,
    testing::Values(
        StartError{"MissingFile", L"C:\\Tools\\none.exe", ERROR_FILE_NOT_FOUND,
                   L"The system cannot find the file specified.\r\n"},
        StartError{"MissingFolder", L"C:\\Nowhere\\none.exe", ERROR_PATH_NOT_FOUND,
                   L"The system cannot find the path specified.\r\n"},
        StartError{"Folder", L"C:\\Tools", ERROR_ACCESS_DENIED, L"Access is denied.\r\n"},
        StartError{"NotExecutable", L"C:\\Tools\\locked.exe", ERROR_ACCESS_DENIED,
                   L"Access is denied.\r\n"},
        StartError{"NotAProgram", L"C:\\Tools\\text.exe", 193,
                   L"%1 is not a valid Win32 application.\r\n"}),
    [](const testing::TestParamInfo<StartError>& info) { return info.param.name; });

TEST_F(ProcessLaunchTest, UnknownMessageHasNoText) {
  LPWSTR text = nullptr;
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
                           123456, LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&text), 0, nullptr),
            0u);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(GetLastError(), 317u);
}

TEST_F(ProcessLaunchTest, CurrentDirectoryReportsItsSize) {
  win_sim::SetCurrentDirectory(L"C:\\Exams");
  EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), 9u) << "the size needed, NUL included";
  WCHAR small[4];
  EXPECT_EQ(GetCurrentDirectoryW(4, small), 9u);
  WCHAR buffer[16];
  EXPECT_EQ(GetCurrentDirectoryW(16, buffer), 8u);
  EXPECT_EQ(std::wstring(buffer), L"C:\\Exams");
}

}  // namespace
