/*
 * Checks the simulated module layer: how executable and library paths map to module handles and
 * file names, how system libraries are found by name, how the command line is built and split, and
 * that thread ids and the last error belong to each thread. The tests that change paths or the
 * command line call win_sim::Reset and then check that the defaults are back. Each fixture test
 * starts from a fresh WinSimTest.
 */
#include <string>
#include <thread>
#include <vector>

#include "platform/win/sim/command_line_split.h"
#include "platform/win/windows.h"
#include "tests/support/win_sim_fixture.h"

namespace {

using ModulesTest = WinSimTest;

// The default executable path, which the test at the end of
// ExecutableAndLibraryFollowTheChosenPath shows Reset brings back. Its length drives the
// truncation cases below.
const std::wstring kExe = L"C:\\Program Files\\Orvel\\OrvelCorvane.exe";

TEST_F(ModulesTest, ExecutablePathTruncatesAsWindowsDoes) {
  const DWORD length = static_cast<DWORD>(kExe.size());
  struct Case {
    DWORD size;
    DWORD result;
    std::wstring text;
    DWORD error;  // last error after the call
  };
  // The rows trace how the buffer size cuts the text. With size == length there is no room for the
  // NUL, so length - 1 characters plus a NUL are written, length is returned and
  // ERROR_INSUFFICIENT_BUFFER is set. With size 3 only "C:" plus a NUL fit and 3 is returned. With
  // size 1 only the NUL is written.
  const Case cases[] = {
      {MAX_PATH, length, kExe, 0},
      {length + 1, length, kExe, 0},
      {length, length, kExe.substr(0, length - 1), ERROR_INSUFFICIENT_BUFFER},
      {3, 3, L"C:", ERROR_INSUFFICIENT_BUFFER},
      {1, 1, L"", ERROR_INSUFFICIENT_BUFFER},
  };
  for (const auto& c : cases) {
    WCHAR buffer[MAX_PATH];
    // Filling with '#' means each expected string can only match if the call put its terminator
    // exactly where the row says.
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    // Zero first, so the rows that fit can check that a successful call leaves the last error at
    // 0.
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, c.size), c.result) << c.size;
    EXPECT_EQ(std::wstring(buffer), c.text) << c.size;
    EXPECT_EQ(GetLastError(), c.error) << c.size;
  }
  WCHAR unused[1];
  // A size of 0 returns 0 without writing to the buffer, but still reports
  // ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(GetModuleFileNameW(nullptr, unused, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(ModulesTest, ExecutableAndLibraryFollowTheChosenPath) {
  win_sim::SetExecutablePath(L"D:\\Exams\\Bin\\OrvelCorvane.exe");
  HMODULE exe = GetModuleHandleW(nullptr);
  ASSERT_NE(exe, nullptr);
  // A base name alone finds the executable, and the case of the name does not matter.
  EXPECT_EQ(GetModuleHandleW(L"orvelcorvane.EXE"), exe);

  WCHAR buffer[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(exe, buffer, MAX_PATH), 0u);
  EXPECT_EQ(std::wstring(buffer), L"D:\\Exams\\Bin\\OrvelCorvane.exe");

  // Any code address lies in the application library, beside the executable.
  HMODULE library = nullptr;
  // FROM_ADDRESS treats the name argument as a code address. The address of GetModuleHandleW maps
  // to the library module, whose path is the executable's directory and name with a .dll ending.
  ASSERT_TRUE(GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&GetModuleHandleW), &library));
  EXPECT_NE(library, exe);
  ASSERT_GT(GetModuleFileNameW(library, buffer, MAX_PATH), 0u);
  EXPECT_EQ(std::wstring(buffer), L"D:\\Exams\\Bin\\OrvelCorvane.dll");
  // Without its extension, the library's base name still finds it.
  EXPECT_EQ(GetModuleHandleW(L"OrvelCorvane"), library);

  // The library path can be set on its own, apart from the executable path.
  win_sim::SetLibraryPath(L"E:\\lib\\OrvelCorvane.dll");
  ASSERT_GT(GetModuleFileNameW(library, buffer, MAX_PATH), 0u);
  EXPECT_EQ(std::wstring(buffer), L"E:\\lib\\OrvelCorvane.dll");

  win_sim::Reset();
  ASSERT_GT(GetModuleFileNameW(nullptr, buffer, MAX_PATH), 0u);
  EXPECT_EQ(std::wstring(buffer), kExe);
}

TEST_F(ModulesTest, SystemLibrariesByNameAndUnknownModules) {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  ASSERT_NE(kernel32, nullptr);
  EXPECT_EQ(GetModuleHandleW(L"KERNEL32"), kernel32);
  EXPECT_EQ(GetModuleHandleW(L"C:\\Windows\\System32\\Kernel32.dll"), kernel32);
  EXPECT_NE(GetModuleHandleW(L"ntdll.dll"), nullptr);
  EXPECT_NE(GetModuleHandleW(L"ntdll.dll"), kernel32);

  SetLastError(0);
  EXPECT_EQ(GetModuleHandleW(L"nothere.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

  WCHAR buffer[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1000), buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

  // A non-null value goes in first, so the check below shows that a failed lookup writes nullptr
  // through the out pointer.
  HMODULE module = reinterpret_cast<HMODULE>(0x1);
  EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, nullptr, &module));
  EXPECT_EQ(module, nullptr);
}

TEST_F(ModulesTest, CommandLineAndItsArguments) {
  // By default: the simulated executable, then this host process's own arguments.
  std::wstring line = GetCommandLineW();
  // rfind(x, 0) == 0 checks that the line starts with x. The path is quoted because it contains
  // spaces.
  EXPECT_EQ(line.rfind(L"\"" + kExe + L"\"", 0), 0u) << line;

  win_sim::SetCommandLine(L"\"C:\\Program Files\\Orvel\\OrvelCorvane.exe\" --type=renderer "
                          L"\"--lang=en US\" a\\\"b");
  LPWSTR kept = GetCommandLineW();
  int count = 0;
  // The last argument shows the escape rule: in a\"b the backslash before the quote makes it a
  // literal quote, which gives a"b.
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(std::wstring(argv[0]), kExe);
  EXPECT_EQ(std::wstring(argv[1]), L"--type=renderer");
  EXPECT_EQ(std::wstring(argv[2]), L"--lang=en US");
  EXPECT_EQ(std::wstring(argv[3]), L"a\"b");
  EXPECT_EQ(argv[4], nullptr);
  // LocalFree returns nullptr on success. The outstanding count returning to 0 shows that argv was
  // the only tracked allocation.
  EXPECT_EQ(LocalFree(argv), nullptr);
  EXPECT_EQ(win_sim::OutstandingLocalMemory(), 0);

  win_sim::Reset();
  EXPECT_NE(std::wstring(GetCommandLineW()), std::wstring(kept));
  EXPECT_EQ(std::wstring(kept).substr(0, 1), L"\"");  // an earlier text stays readable
  // With a null count pointer the split fails and returns nullptr.
  EXPECT_EQ(CommandLineToArgvW(L"x", nullptr), nullptr);
}

// Each argument is quoted and then split back after a leading program name "p", and it must come
// out unchanged. An empty argument or one with a space or newline gets quotes. A trailing
// backslash is doubled so that it does not escape the closing quote.
TEST(CommandLineQuoteTest, ArgumentsComeBackUnchanged) {
  const struct {
    std::wstring argument;
    std::wstring quoted;
  } cases[] = {
      {L"--type=renderer", L"--type=renderer"},
      {L"", L"\"\""},
      {L"en US", L"\"en US\""},
      {L"two\nlines", L"\"two\nlines\""},
      {L"a\"b", L"\"a\\\"b\""},
      {L"C:\\temp dir\\", L"\"C:\\temp dir\\\\\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win_sim::internal::QuoteArgument(c.argument), c.quoted);
    const std::vector<std::wstring> split =
        win_sim::internal::SplitCommandLine(L"p " + win_sim::internal::QuoteArgument(c.argument));
    EXPECT_EQ(split, std::vector<std::wstring>({L"p", c.argument}));
  }
}

TEST(ProcessIdsTest, ThreadsHaveTheirOwnIdAndLastError) {
  DWORD main_thread = GetCurrentThreadId();
  EXPECT_EQ(GetCurrentThreadId(), main_thread);
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD other_thread = 0;
  DWORD other_process = 0;
  // Starting at 1 makes sure that the 0 checked below came from the other thread's own
  // GetLastError.
  DWORD other_error = 1;
  std::thread([&] {
    other_thread = GetCurrentThreadId();
    other_process = GetCurrentProcessId();
    other_error = GetLastError();
  }).join();
  EXPECT_NE(other_thread, main_thread);
  EXPECT_EQ(other_process, GetCurrentProcessId());
  EXPECT_EQ(other_error, 0u);
  // The other thread started with a last error of 0 while this thread kept ERROR_ACCESS_DENIED, so
  // each thread has its own last error.
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

}  // namespace
