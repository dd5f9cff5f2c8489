// The Desktop Window Manager's window attributes.
#pragma once

#include "platform/win/windef.h"

// A DWORD: non-zero while the window is cloaked (kept hidden by the window manager although it
// counts as visible).
constexpr DWORD DWMWA_CLOAKED = 14;

HRESULT DwmGetWindowAttribute(HWND window, DWORD attribute, PVOID value, DWORD size);
