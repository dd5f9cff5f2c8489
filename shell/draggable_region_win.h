// The draggable region of a frameless root window over its child windows: a child is subclassed so
// that a hit test inside the region falls through to the root window, which answers HTCAPTION.
#pragma once

#include "platform/win/windows.h"

namespace client {

// For EnumChildWindows with the region (an HRGN) as `region`: subclasses a child not subclassed
// yet. Always continues the enumeration.
BOOL CALLBACK SubclassWindow(HWND hwnd, LPARAM region);

// For EnumChildWindows: puts a subclassed child's own procedure back.
BOOL CALLBACK UnsubclassWindow(HWND hwnd, LPARAM);

// The point of a mouse message's LPARAM (signed screen coordinates).
POINT PointOf(LPARAM lparam);

}  // namespace client
