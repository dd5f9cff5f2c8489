// Splitting a Windows command line into arguments, by the rules of the C runtime.
#pragma once

#include <string>
#include <vector>

namespace win_sim::internal {

// The first element is the program-name token (quotes removed, no escapes); the rest follow the
// backslash-and-quote rules of the C runtime. An empty command line gives one empty program name.
std::vector<std::wstring> SplitCommandLine(const std::wstring& command_line);

}  // namespace win_sim::internal
