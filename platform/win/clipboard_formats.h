// Clipboard formats: the standard ones and formats registered by name.
#pragma once

#include "platform/win/windef.h"

using CLIPFORMAT = WORD;

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_HDROP = 15;

// The same number (0xC000 to 0xFFFF) for the same name (compared without case) in every
// program; 0 for an empty name.
UINT RegisterClipboardFormatW(LPCWSTR format_name);
