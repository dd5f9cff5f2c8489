// Controls of the version blocks of the simulated machine's executables, for tests.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/windef.h"

namespace win_sim {

struct FileVersionInfo {
  bool has_translations = true;  // false: no "\VarFileInfo\Translation" value
  std::vector<std::pair<WORD, WORD>> translations;  // language, code page, in order
  // String tables by their name ("040904b0": language and code page in hexadecimal), each holding
  // values by name ("FileDescription", ...).
  std::map<std::wstring, std::map<std::wstring, std::wstring>> string_tables;
  DWORD read_error = 0;  // non-zero: GetFileVersionInfoW fails with it (the size still answers)
};

// The version block of the executable at `path` (compared without regard to letter case).
void SetFileVersionInfo(const std::wstring& path, const FileVersionInfo& info);

// A block with one translation (US English, Unicode) whose table holds FileDescription.
FileVersionInfo VersionInfoWithDescription(const std::wstring& description);

// Version blocks read with GetFileVersionInfoW since the last reset.
int VersionBlockReadCount();

}  // namespace win_sim
