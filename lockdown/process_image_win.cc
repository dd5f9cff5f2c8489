/*
 * Finds a process's executable path and the FileDescription text in that file's version resource.
 * GetProcessImagePath opens the process with limited query rights and asks for the image name in a
 * MAX_PATH buffer; only when that buffer is too small does it ask once more with the largest
 * buffer a path can need. GetFileDescription sizes and loads the version block, reads its
 * translation table and tries each language and code page pair in order. Both return an empty
 * string on every failure, logging the failures that come after the first step.
 */
#include "lockdown/process_image_win.h"

#include <cwchar>
#include <vector>

#include "lockdown/orvel_process_rules.h"
#include "platform/cef/cef_logging.h"
#include "platform/win/errhandlingapi.h"
#include "platform/win/handleapi.h"
#include "platform/win/process_query.h"
#include "platform/win/winerror.h"
#include "platform/win/winver.h"

namespace {

// Longer paths than MAX_PATH exist (long-path aware systems); the longest a path can be.
constexpr DWORD kLongestPath = 32768;

}  // namespace

std::wstring GetProcessImagePath(uint32_t process_id) {
  // An ended or inaccessible process gives null here and an empty result without a log entry.
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (!process) return std::wstring();

  std::vector<WCHAR> buffer(MAX_PATH);
  DWORD size = static_cast<DWORD>(buffer.size());
  // size goes in as the buffer's length in characters and comes back as the path's length without
  // the terminator.
  BOOL ok = QueryFullProcessImageNameW(process, 0, buffer.data(), &size);
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  if (!ok && error == ERROR_INSUFFICIENT_BUFFER) {
    // For example, a 300-character path fails with 260 characters and fits in 32768; any other
    // error goes straight to the log.
    buffer.assign(kLongestPath, L'\0');
    size = kLongestPath;
    ok = QueryFullProcessImageNameW(process, 0, buffer.data(), &size);
    error = ok ? ERROR_SUCCESS : GetLastError();
  }
  CloseHandle(process);

  if (!ok) {
    LOG(WARNING) << "PDW: Process Image Name Request failed: GetLastError=" << error;
    return std::wstring();
  }
  if (size == 0) {
    LOG(WARNING) << "PDW: Path Empty: PID: [" << process_id << "]";
    return std::wstring();
  }
  return std::wstring(buffer.data(), size);
}

std::wstring GetFileDescription(const std::wstring& path) {
  if (path.empty()) return std::wstring();
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return std::wstring();

  const std::string path_text = orvel_process_rules::WideToUtf8(path);
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), handle, size, block.data())) {
    LOG(WARNING) << "PDW: GetFileVersionInfoW failed for: [" << path_text
                 << "] GetLastError=" << GetLastError();
    return std::wstring();
  }

  struct Translation {
    WORD language;
    WORD code_page;
  };
  LPVOID translations = nullptr;
  UINT translations_size = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &translations,
                      &translations_size) ||
      !translations || translations_size == 0) {
    LOG(WARNING) << "PDW: VerQueryValueW for Translation block failed for [" << path_text << "]";
    return std::wstring();
  }

  const auto* pairs = static_cast<const Translation*>(translations);
  // Integer division drops a partial pair: a 6-byte table gives one pair.
  const size_t count = translations_size / sizeof(Translation);
  for (size_t i = 0; i < count; ++i) {
    WCHAR sub_block[64];
    std::swprintf(sub_block, sizeof(sub_block) / sizeof(sub_block[0]),
                  L"\\StringFileInfo\\%04x%04x\\FileDescription", unsigned{pairs[i].language},
                  unsigned{pairs[i].code_page});
    LPVOID value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), sub_block, &value, &length) && value && length > 0) {
      const auto* text = static_cast<const WCHAR*>(value);
      // wcsnlen stops at a terminator inside length, so the terminator is not kept in the result.
      return std::wstring(text, wcsnlen(text, length));
    }
  }
  return std::wstring();
}
