// Where the configuration file and the lock file live.
#pragma once

#include <string>

inline constexpr char kConfigurationFileName[] = "OrvelConfiguration.json";
inline constexpr char kLockFileName[] = "oc.lock";

// The user's local application-data folder (created on demand), narrowed by keeping the low byte
// of each character; the executable's folder when the shell cannot give it.
std::string GetLocalAppDataPath();

// With must_exist false, the file in the local application-data folder. With must_exist true, that
// one when it can be opened for reading, else the one beside the executable.
std::string GetConfigurationFilePath(bool must_exist);

// The single-instance lock file: local application-data folder + "/oc.lock".
std::string GetLockFilePath();
