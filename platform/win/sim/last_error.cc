/*
 * Keeps the last error per thread, starting at zero, so threads never see each other's codes.
 */
#include "platform/win/errhandlingapi.h"

namespace {
thread_local DWORD t_last_error = 0;
}

DWORD GetLastError() { return t_last_error; }
void SetLastError(DWORD error) { t_last_error = error; }
