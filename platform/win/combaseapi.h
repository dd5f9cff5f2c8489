// COM task memory: buffers that the shell hands out and the caller frees.
#pragma once

#include "platform/win/windef.h"

LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID memory);
