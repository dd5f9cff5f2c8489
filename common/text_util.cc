/*
 * Byte-level string helpers: ASCII lower-casing, escaping for script string literals, conversion
 * of wide text to the ANSI code page through the Win32 API, and repeated substring replacement.
 * Each helper takes its input by const reference and returns a new string.
 */
#include "common/text_util.h"

#include "platform/win/windows.h"

namespace client {

std::string ToLower(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    // Only the 26 ASCII capitals change; bytes of multi-byte characters and non-ASCII letters are
    // left as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

std::string EscapeForJs(const std::string& text) {
  std::string result;
  // Reserving the input size covers the common case of no escapes; each escaped byte adds three
  // more.
  result.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': result += "\\x5c"; break;
      case '"': result += "\\x22"; break;
      case '\'': result += "\\x27"; break;
      case '\n': result += "\\x0a"; break;
      case '\r': result += "\\x0d"; break;
      case '\t': result += "\\x09"; break;
      default: result += c;
    }
  }
  return result;
}

std::string WideToNarrow(const std::wstring& text) {
  // Text after an embedded NUL is dropped, so L"ab\0cd" converts as L"ab".
  const std::wstring wide = text.substr(0, text.find(L'\0'));
  if (wide.empty()) return std::string();
  const int wide_length = static_cast<int>(wide.size());
  // This first call passes no buffer and only asks how many bytes the conversion needs.
  const int needed =
      WideCharToMultiByte(CP_ACP, 0, wide.c_str(), wide_length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::string narrow(static_cast<size_t>(needed), '\0');
  const int written = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), wide_length, narrow.data(),
                                          needed, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(written > 0 ? written : 0));
  // Example: a wide text of 3 units whose ANSI form needs 5 bytes comes back as those 5 bytes cut
  // to the first 3.
  if (narrow.size() > wide.size()) narrow.resize(wide.size());
  return narrow;
}

std::string ReplaceAll(const std::string& text, const std::string& search,
                       const std::string& replacement) {
  std::string result = text;
  if (search.empty()) return result;
  for (size_t pos = result.find(search); pos != std::string::npos;
       pos = result.find(search, pos + replacement.size())) {
    result.replace(pos, search.size(), replacement);
  }
  return result;
}

}  // namespace client
