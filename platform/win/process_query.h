// Opening another process for queries and reading the full path of its executable.
#pragma once

#include "platform/win/windef.h"

constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;

// Null with the last error set when the process does not exist (ERROR_INVALID_PARAMETER) or may
// not be opened (ERROR_ACCESS_DENIED). The handle is closed with CloseHandle.
HANDLE OpenProcess(DWORD desired_access, BOOL inherit_handle, DWORD process_id);
// `size` holds the buffer's length in characters and receives the path's length without the
// terminating zero. FALSE with ERROR_INSUFFICIENT_BUFFER when the path and its zero do not fit.
BOOL QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR exe_name, PDWORD size);
