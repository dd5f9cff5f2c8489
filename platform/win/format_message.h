// The system's message texts for error codes, and the local heap that hands them out.
#pragma once

#include <cstdarg>

#include "platform/win/windef.h"

using HLOCAL = HANDLE;

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

constexpr DWORD LANG_USER_DEFAULT = 0x400;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;

// Only FROM_SYSTEM messages exist here. With ALLOCATE_BUFFER, `buffer` is really an LPWSTR* that
// receives a LocalAlloc'd text. Returns the text's length without its NUL, or 0 with
// ERROR_MR_MID_NOT_FOUND (317) for an unknown message.
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id,
                     LPWSTR buffer, DWORD size, va_list* arguments);

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// nullptr on success.
HLOCAL LocalFree(HLOCAL memory);
