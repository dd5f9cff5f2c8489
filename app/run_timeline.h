// The run's environment and its readable timeline (scripts/run), shared by the parts of the
// simulated world around one run of the bootstrap executable.
#pragma once

#include <cstddef>
#include <string>

namespace bootstrap {

// The environment variable's value, or null when it is unset or empty.
const char* Env(const char* name);
// True when this process was started with exactly that argument.
bool HasArgument(const std::string& wanted);
// The process's role: "browser", or the value of its "--type=" argument.
std::string Role();

// A readable line of the run's timeline, on the error stream when ORVEL_TIMELINE is set; only the
// browser process tells it.
void Timeline(const std::string& line);

std::string Narrow(const std::wstring& text);
// The text with its line breaks escaped, for one line of the report.
std::string Escaped(const std::wstring& text);
// The text as one short line for the timeline.
std::string Short(std::string text, size_t limit = 60);

}  // namespace bootstrap
