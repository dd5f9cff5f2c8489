// Code-page conversions. The simulated machine's ANSI code page is UTF-8 (65001), as on Windows
// with the UTF-8 active code page, so CP_ACP and CP_UTF8 convert alike.
// Wide strings hold one WCHAR per code point (WCHAR is 32 bits wide here).
#pragma once

#include "platform/win/windef.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

// Length -1 means NUL-terminated, the NUL included in the result. An output size of 0 asks for
// the size needed. Invalid input becomes U+FFFD, or fails with ERROR_NO_UNICODE_TRANSLATION under
// MB_ERR_INVALID_CHARS.
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCCH multi_byte, int multi_byte_count,
                        LPWSTR wide, int wide_count);
// CP_ACP and CP_UTF8 take no default character (ERROR_INVALID_PARAMETER otherwise); invalid code
// points (surrogates, beyond U+10FFFF) become U+FFFD, or fail with ERROR_NO_UNICODE_TRANSLATION
// under WC_ERR_INVALID_CHARS.
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWCH wide, int wide_count, LPSTR multi_byte,
                        int multi_byte_count, LPCCH default_char, LPBOOL used_default_char);
