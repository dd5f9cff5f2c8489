// The performance counter, read from the simulated desktop's virtual clock (10 MHz).
#pragma once

#include "platform/win/windef.h"

BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
