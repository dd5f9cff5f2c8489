// Where the running program lives, for the configuration file's fallback location and the
// platform-information report.
#pragma once

#include <string>

// The folder of the running executable: its full path up to, not including, the last backslash
// (a path without backslash whole), in UTF-8.
std::string GetExecutableDirectory();
