#include "shell/util_win.h"

namespace client {

std::string ToLower(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

std::string EscapeForJs(const std::string& text) {
  std::string result;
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

}  // namespace client
