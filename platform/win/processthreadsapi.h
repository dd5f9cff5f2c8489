// Ids of the calling process and thread. They are the host's real ids: each simulated process is a
// real process, each thread a real thread.
#pragma once

#include "platform/win/windef.h"

DWORD GetCurrentProcessId();
// The pseudo handle (-1) that stands for the calling process.
HANDLE GetCurrentProcess();
DWORD GetCurrentThreadId();

// The Remote Desktop Services session of a process of this machine.
BOOL ProcessIdToSessionId(DWORD process_id, DWORD* session_id);
