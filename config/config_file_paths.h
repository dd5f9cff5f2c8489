// Where the configuration file and the lock file live.
#pragma once

#include <string>

inline constexpr char kConfigurationFileName[] = "OrvelConfiguration.json";
inline constexpr char kLockFileName[] = "oc.lock";

// The user's local application-data folder (created on demand) in UTF-8, so that every user name
// survives (an ANSI code page may lack its characters); the executable's folder when the shell
// cannot give it. Paths reach the file functions through win_host::ToHostPath, which reads UTF-8.
std::string GetLocalAppDataPath();

// With must_exist false, the file in the local application-data folder. With must_exist true, that
// one when it can be opened for reading, else the one beside the executable.
std::string GetConfigurationFilePath(bool must_exist);

// The single-instance lock file: the local application-data folder, a backslash and "oc.lock".
std::string GetLockFilePath();
