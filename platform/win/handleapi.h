// Closing kernel object handles (processes and threads of the simulated desktop).
#pragma once

#include "platform/win/windef.h"

// FALSE with ERROR_INVALID_HANDLE for a handle that is not open.
BOOL CloseHandle(HANDLE object);
