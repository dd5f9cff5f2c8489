// Regions of the graphics interface.
#pragma once

#include "platform/win/windef.h"
#include "platform/win/wingdi_brush.h"

ORVEL_DECLARE_HANDLE(HRGN);

// CombineRgn modes and results.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
// CombineRgn returns RGN_ERROR on failure, otherwise the kind of result: empty, one rectangle, or
// more.
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

HRGN CreateRectRgn(int left, int top, int right, int bottom);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// The destination must be an existing region, such as one from CreateRectRgn, and it may also be
// one of the sources.
int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
BOOL PtInRegion(HRGN region, int x, int y);

