// Facts about the machine and the running program, and the platform-information report the page
// receives as 'PlatformInfoResponse'. Built on the engine's UI thread of the browser process.
#pragma once

#include <string>

#include <json/value.h>

#include "common/executable_path.h"

// The report: 36 members mixing configuration values, build constants and machine facts, built
// afresh on each call (only the operating-system texts are cached).
Json::Value BuildPlatformInfo();
// The report as one line of UTF-8 JSON: no blanks between tokens, members in ascending byte order
// of their keys.
std::string GetPlatformInfoJson();

// "X86", "X64", "ARM64" or "unknown".
std::string GetArchitecture();
// The first preferred IPv4 address of an active adapter other than loopback, else the first such
// IPv6 address; empty when there is none.
std::string getIpAddress();
// Total physical memory in MiB.
unsigned GetTotalPhysicalMemoryMB();
// "desktop" for a workstation, "server" otherwise, "unknown" when the version cannot be read.
std::string OSRole();
// "Microsoft Windows 11 Professional, 64-bit" and the like, or "Unable to locate this Operating
// System."; the version "10.0.22631" or empty. Both cached once read successfully.
std::string GetOSDescription();
std::string GetOSVersion();
// "Windows".
std::string GetOSName();
// The DNS host name, else the NetBIOS name, else "Node name not found"; UTF-8.
std::string machineName();
// The signed-in user's name in UTF-8; empty when it cannot be read.
std::string GetLoginUserName();
// "TamberlinVersion.Windows64" and "TamberlinVersion.Windows".
std::string GetOcOSArchName();
std::string GetOcOS();

// Clears the cached operating-system texts, so that a test can show another Windows version.
void ResetOSInfoForTesting();
