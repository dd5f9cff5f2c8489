// The kernel's status codes and its version record, as RtlGetVersion (ntdll.dll, looked up by name)
// fills it: the true version, whatever the program's manifest says.
#pragma once

#include "platform/win/sysinfoapi.h"
#include "platform/win/windef.h"

using NTSTATUS = LONG;
constexpr NTSTATUS STATUS_SUCCESS = 0;
constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000D);

using RTL_OSVERSIONINFOEXW = OSVERSIONINFOEXW;
using PRTL_OSVERSIONINFOEXW = RTL_OSVERSIONINFOEXW*;
