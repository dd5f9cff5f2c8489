// The process's current directory.
#pragma once

#include "platform/win/windef.h"

// Copies the current directory (a Windows path, no trailing separator) with its NUL and returns its
// length without the NUL; when the buffer is too small, returns the size needed including the NUL.
// 0 on failure (GetLastError tells why).
DWORD GetCurrentDirectoryW(DWORD buffer_length, LPWSTR buffer);
DWORD GetCurrentDirectoryA(DWORD buffer_length, LPSTR buffer);

// The process's command line as Windows gives it: the executable's path in quotes, then the
// arguments. By default the host process's real arguments follow the simulated executable path;
// tests may set it (win_sim::SetCommandLine). The text stays valid for the life of the process.
LPWSTR GetCommandLineW();
