/*
 * Reads this process's environment and command line and formats text for the run's timeline. Role
 * and HasArgument scan /proc/self/cmdline, whose arguments are NUL-separated. Timeline prints only
 * in the browser process, and only when ORVEL_TIMELINE is set.
 */
#include "app/run_timeline.h"

#include <boost/locale/encoding_utf.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace bootstrap {

std::string Narrow(const std::wstring& text) { return boost::locale::conv::utf_to_utf<char>(text); }

std::string Escaped(const std::wstring& text) {
  std::string out;
  for (char c : Narrow(text)) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  // An empty value counts as unset, so a variable set to nothing acts as absent.
  return value && *value ? value : nullptr;
}

bool HasArgument(const std::string& wanted) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string argument;
  while (std::getline(in, argument, '\0')) {
    if (argument == wanted) return true;
  }
  return false;
}

std::string Role() {
  const std::string prefix = "--type=";
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string argument, role = "browser";
  while (std::getline(in, argument, '\0')) {
    // The last "--type=" argument wins; with none the role stays "browser".
    if (argument.rfind(prefix, 0) == 0) role = argument.substr(prefix.size());
  }
  return role;
}

void Timeline(const std::string& line) {
  // Worked out on the first call and kept for the process's life.
  static const bool browser_process = Role() == "browser";
  if (Env("ORVEL_TIMELINE") && browser_process) std::fprintf(stderr, "[run] %s\n", line.c_str());
}

std::string Short(std::string text, size_t limit) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  // With the default limit, a 100-byte text becomes its first 60 bytes followed by "... (100
  // bytes)".
  if (text.size() > limit) text = text.substr(0, limit) + "... (" + std::to_string(text.size()) + " bytes)";
  return text;
}

}  // namespace bootstrap
