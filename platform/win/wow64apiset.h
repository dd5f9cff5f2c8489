// The machine a process runs as and the machine's own (Windows 10 1709 and later).
#pragma once

#include "platform/win/windef.h"
#include "platform/win/winnt.h"

// `process_machine` is IMAGE_FILE_MACHINE_UNKNOWN unless the process runs under emulation.
BOOL IsWow64Process2(HANDLE process, USHORT* process_machine, USHORT* native_machine);
