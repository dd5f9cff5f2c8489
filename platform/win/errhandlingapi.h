// The calling thread's last-error code.
#pragma once

#include "platform/win/windef.h"

DWORD GetLastError();
void SetLastError(DWORD error);
