#include "common/executable_path.h"

#include "common/text_util.h"
#include "platform/win/windows.h"

std::string GetExecutableDirectory() {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(GetModuleHandleW(nullptr), path, MAX_PATH);
  const std::string narrow = client::WideToNarrow(path);
  const size_t last_separator = narrow.rfind('\\');
  return last_separator == std::string::npos ? narrow : narrow.substr(0, last_separator);
}
