// Colour references and solid brushes.
#pragma once

#include "platform/win/windef.h"

using COLORREF = DWORD;
// Red goes in the low byte and blue in bits 16-23: RGB(255, 128, 0) is 0x000080FF.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}

HBRUSH CreateSolidBrush(COLORREF color);
