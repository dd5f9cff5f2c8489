// File version information: the version resource of an executable and the values in it.
#pragma once

#include "platform/win/windef.h"

using PUINT = UINT*;

// The size in bytes of the file's version block; 0 with the last error set when it has none.
// `handle` receives 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR filename, LPDWORD handle);
// Copies the file's version block into `data` (`length` bytes).
BOOL GetFileVersionInfoW(LPCWSTR filename, DWORD handle, DWORD length, LPVOID data);
// Points `buffer` at a value inside `block`: "\VarFileInfo\Translation" gives the language and
// code-page pairs (`length` in bytes), "\StringFileInfo\<lang><codepage>\<name>" a string (`length`
// in characters). FALSE when the block holds no such value.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, PUINT length);
