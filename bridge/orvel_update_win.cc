/*
 * Windows side of the updater. Update logs the redacted address and calls LaunchUpdater, which
 * checks the address again, finds updater.exe beside the running executable and starts it with
 * CreateProcessW without waiting. The command line is fixed switches followed by the address.
 * Every failure is logged, with the system's message text where Windows gives an error code, and
 * returns UPDATER_PROCESS_FAILED. GetUpdater hands out one UpdaterWin, created on the first call.
 */
#include "bridge/orvel_update_win.h"

#include <boost/url/parse.hpp>
#include <boost/url/scheme.hpp>
#include <string>
#include <vector>

#include "config/log_redaction.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_string.h"
#include "platform/win/errhandlingapi.h"
#include "platform/win/format_message.h"
#include "platform/win/handleapi.h"
#include "platform/win/process_launch.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/winerror.h"

namespace {

constexpr wchar_t kUpdaterExecutable[] = L"updater.exe";
constexpr wchar_t kUpdaterSwitches[] = L" /silentall -nofreqcheck -url ";

void LogLaunchError() {
  // The error is read first, before any other call can overwrite the last error.
  const DWORD error = GetLastError();
  if (error == 0) {
    LOG(ERROR) << "Updater Launch Error: UNKNOWN";
    return;
  }
  LPWSTR text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its address into
  // `text`, which explains the cast of &text. LocalFree below releases it.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (length == 0 || !text) {
    LOG(ERROR) << "Updater Launch Error: " << error;
  } else {
    // `length` counts wide characters. CefString converts them to UTF-8 for the log.
    LOG(ERROR) << "Updater Launch Error: " << CefString(std::wstring(text, length)).ToString();
  }
  if (text) LocalFree(text);
}

constexpr DWORD kLongestPath = 32768;

// The full path of the running executable, or false with the last error set.
bool ReadExecutablePath(std::wstring& path) {
  // Buffer sizes double from MAX_PATH while they stay within kLongestPath: 260, 520, 1040, 2080,
  // 4160, 8320, 16640, which is seven attempts.
  for (DWORD size = MAX_PATH; size <= kLongestPath; size *= 2) {
    std::vector<WCHAR> buffer(size);
    const DWORD length = GetModuleFileNameW(GetModuleHandleW(nullptr), buffer.data(), size);
    if (length == 0) return false;
    // A buffer that is too small is filled to `size` with a truncated path. So length == size
    // means try a larger buffer, and length < size means the whole path fit.
    if (length < size) {
      path.assign(buffer.data(), length);
      return true;
    }
  }
  // Once every size has come back truncated, this sets the error so LogLaunchError reports an
  // insufficient buffer rather than some earlier error.
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return false;
}

}  // namespace

bool IsAcceptableUpdaterUrl(const std::string& url) {
  for (unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\'') return false;
  }
  // A relative reference such as "example.com/u" fails here because it has no scheme.
  auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed) return false;
  const auto scheme = parsed->scheme_id();
  return (scheme == boost::urls::scheme::http || scheme == boost::urls::scheme::https) &&
         !parsed->encoded_host().empty();
}

int LaunchUpdater(const std::string& url) {
  // An empty address starts the updater without a command line.
  if (!url.empty() && !IsAcceptableUpdaterUrl(url)) {
    LOG(ERROR) << "Updater Launch Error: the update address is not an absolute http or https "
                  "address without blanks, quotes or control characters";
    return UPDATER_PROCESS_FAILED;
  }

  // The updater lies beside the executable. The current directory is never searched: it is
  // wherever the program was started from, and a program planted there must not run.
  std::wstring executable;
  if (!ReadExecutablePath(executable)) {
    LogLaunchError();
    return UPDATER_PROCESS_FAILED;
  }
  const size_t last_separator = executable.rfind(L'\\');
  if (last_separator == std::wstring::npos) {
    LOG(ERROR) << "Updater Launch Error: the executable's folder is unknown";
    return UPDATER_PROCESS_FAILED;
  }
  const std::wstring program = executable.substr(0, last_separator + 1) + kUpdaterExecutable;
  LOG(INFO) << "Updater File Binary: " << CefString(program).ToString();

  std::wstring command_line;
  if (!url.empty()) {
    // The address is ASCII here: each byte becomes one wide character.
    command_line = kUpdaterSwitches;
    // Widening one byte at a time is exact because the check above allowed only printable ASCII.
    for (unsigned char c : url) command_line += static_cast<WCHAR>(c);
    // Only the address goes through AddressForLog; the switches are logged as they are.
    LOG(INFO) << "Updater URL Detected.  Using: " << CefString(kUpdaterSwitches).ToString()
              << AddressForLog(url);
  }

  STARTUPINFOW startup_info{};
  startup_info.cb = sizeof(startup_info);
  PROCESS_INFORMATION process_info{};
  // CreateProcessW may write into the command-line buffer, so the non-const data() is passed. With
  // no address the command line is null. No handles are inherited, and the updater gets this
  // process's environment and current directory.
  if (!CreateProcessW(program.c_str(), url.empty() ? nullptr : command_line.data(), nullptr,
                      nullptr, FALSE, 0, nullptr, nullptr, &startup_info, &process_info)) {
    LogLaunchError();
    return UPDATER_PROCESS_FAILED;
  }
  // Both handles are closed at once. The updater keeps running, and its outcome is not awaited.
  CloseHandle(process_info.hProcess);
  CloseHandle(process_info.hThread);
  return UPDATER_STARTED;
}

int UpdaterWin::Update(const std::string& url) {
  if (!url.empty() && !IsAcceptableUpdaterUrl(url))
    return LaunchUpdater(url);  // refused there, unlogged here
  // An empty address is logged as well and then starts the updater without a command line.
  LOG(INFO) << "Updater Config File URL: " << AddressForLog(url);
  return LaunchUpdater(url);
}

Updater* GetUpdater() {
  // The local static is initialized once, even if the first calls come from several threads at the
  // same time.
  static Updater* const updater = new UpdaterWin();
  return updater;
}
