// Setting the simulated engine's global command line (read-only for the system's code).
#pragma once

#include <string>
#include <vector>

namespace cef_sim {

// Replaces the global command line with a program and its arguments.
void SetGlobalCommandLine(const std::vector<std::string>& argv);
void SetGlobalCommandLine(int argc, const char* const* argv);
// Replaces it with a Windows command-line text.
void SetGlobalCommandLineFromString(const std::string& command_line);
// Empties it.
void ResetGlobalCommandLine();

}  // namespace cef_sim
