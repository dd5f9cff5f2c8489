// The computer's NetBIOS name and the signed-in user's name (win_sim::Machine).
#pragma once

#include "platform/win/windef.h"

constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
constexpr DWORD UNLEN = 256;

// `size` in characters: the buffer's on entry, the name's length without the NUL on success. A
// buffer too small for the name fails with ERROR_BUFFER_OVERFLOW and the size needed.
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);
// `size` in characters: the buffer's on entry, the name's length with the NUL on success. A buffer
// too small fails with ERROR_INSUFFICIENT_BUFFER and the size needed.
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
