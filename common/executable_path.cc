#include "common/executable_path.h"

#include <boost/locale/encoding_utf.hpp>

#include "platform/win/windows.h"

std::string GetExecutableDirectory() {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(GetModuleHandleW(nullptr), path, MAX_PATH);
  // UTF-8 like every other path the program builds: the ANSI code page cannot hold every folder
  // name, and narrowing one byte per UTF-16 unit would cut the folder short.
  const std::wstring wide = path;
  const size_t last_separator = wide.rfind(L'\\');
  return boost::locale::conv::utf_to_utf<char>(
      last_separator == std::wstring::npos ? wide : wide.substr(0, last_separator));
}
