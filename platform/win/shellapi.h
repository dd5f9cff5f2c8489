// Splitting a command line into arguments as the shell does.
#pragma once

#include "platform/win/windef.h"

// One LocalAlloc block holding the argument pointers and texts; free it with LocalFree. The first
// argument is the program name. nullptr with ERROR_INVALID_PARAMETER when `count` is null.
LPWSTR* CommandLineToArgvW(LPCWSTR command_line, int* count);
