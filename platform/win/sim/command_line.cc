// The process's command line and its splitting into arguments.
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <optional>

#include "platform/win/sim/command_line_split.h"
#include "platform/win/sim/sim_internal.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "platform/win/shellapi.h"

namespace {

std::mutex g_mutex;
std::optional<std::wstring> g_set;
// A std::list keeps its strings at fixed addresses, so every pointer returned by GetCommandLineW
// stays valid while later ones are added.
std::list<std::wstring> g_handed_out;  // every text handed out stays valid

std::wstring HostCommandLine() {
  WCHAR path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  // The module path is always quoted and comes first, in place of the host's own program name.
  std::wstring line = L"\"" + std::wstring(path) + L"\"";
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t start = raw.find('\0');  // skip the host's program name
  // /proc/self/cmdline holds arguments separated by null bytes. The loop stops at the final null,
  // so "host\0a b\0" adds one argument, "a b", which QuoteArgument puts in quotes.
  while (start != std::string::npos && start + 1 < raw.size()) {
    size_t end = raw.find('\0', start + 1);
    std::string argument = raw.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    line += L" " + win_sim::internal::QuoteArgument(win_sim::internal::WideFromUtf8(argument));
    start = end;
  }
  return line;
}

}  // namespace

LPWSTR GetCommandLineW() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // A line set by the test replaces the host's line; otherwise the host's line is rebuilt on every
  // call.
  std::wstring line = g_set ? *g_set : HostCommandLine();
  // A new string is added only when the text changed, so repeated calls with the same text return
  // the same pointer.
  if (g_handed_out.empty() || g_handed_out.back() != line) g_handed_out.push_back(line);
  return g_handed_out.back().data();
}

LPWSTR* CommandLineToArgvW(LPCWSTR command_line, int* count) {
  if (!count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::wstring> arguments;
  // A null or empty line gives a single argument: the module path.
  if (!command_line || command_line[0] == L'\0') {
    WCHAR path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    arguments.push_back(path);
  } else {
    arguments = win_sim::internal::SplitCommandLine(command_line);
  }
  // A single LocalAlloc holds the pointer array, with its terminating null, followed by every
  // argument's text. One LocalFree frees them all.
  size_t bytes = (arguments.size() + 1) * sizeof(LPWSTR);
  for (const auto& argument : arguments) bytes += (argument.size() + 1) * sizeof(WCHAR);
  auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, bytes));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* pointers = reinterpret_cast<LPWSTR*>(block);
  auto* text = reinterpret_cast<WCHAR*>(block + (arguments.size() + 1) * sizeof(LPWSTR));
  for (size_t i = 0; i < arguments.size(); ++i) {
    pointers[i] = text;
    std::memcpy(text, arguments[i].c_str(), (arguments[i].size() + 1) * sizeof(WCHAR));
    text += arguments[i].size() + 1;
  }
  pointers[arguments.size()] = nullptr;
  *count = static_cast<int>(arguments.size());
  return pointers;
}

namespace win_sim {

void SetCommandLine(const std::wstring& command_line) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_set = command_line;
}

namespace internal {
void ResetCommandLine() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_set.reset();
}
}  // namespace internal

}  // namespace win_sim
