// Milliseconds of the simulated desktop's virtual clock.
#pragma once

#include "platform/win/windef.h"

DWORD GetTickCount();
