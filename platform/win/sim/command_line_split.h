// Splitting a Windows command line into arguments and quoting one, by the rules of the C runtime.
#pragma once

#include <string>
#include <vector>

namespace win_sim::internal {

// The first element is the program-name token (quotes removed, no escapes); the rest follow the
// backslash-and-quote rules of the C runtime. An empty command line gives one empty program name.
std::vector<std::wstring> SplitCommandLine(const std::wstring& command_line);

// An argument as a command line gives it back unchanged: quoted when it is empty or holds a blank,
// a quote or a line end (which readers of command lines other than the C runtime may split at).
std::wstring QuoteArgument(const std::wstring& argument);

}  // namespace win_sim::internal
