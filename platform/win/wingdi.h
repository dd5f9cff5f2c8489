// Device contexts as the system asks them for the screen's resolution.
#pragma once

#include "platform/win/windef.h"

// Indexes for GetDeviceCaps giving pixels per logical inch along x and along y, so 96 means 100
// percent scaling.
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// A context from GetDC is given back with ReleaseDC for the same window.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
int GetDeviceCaps(HDC dc, int index);

// Fonts and drawing state (recorded; nothing is drawn).
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD OUT_OUTLINE_PRECIS = 8;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD CLEARTYPE_QUALITY = 5;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD VARIABLE_PITCH = 2;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision,
                  DWORD clip_precision, DWORD quality, DWORD pitch_and_family, LPCWSTR face);
// Returns the object previously selected; select it back before calling DeleteObject on the font,
// since a selected object is still in use.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
int SetBkMode(HDC dc, int mode);
