// Sleep on the simulated desktop's virtual clock: it moves the clock on by the given time (firing
// what falls due) instead of blocking the thread for it.
#pragma once

#include "platform/win/windef.h"

void Sleep(DWORD milliseconds);
