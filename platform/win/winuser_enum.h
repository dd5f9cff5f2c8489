// Enumerating windows: the top-level windows of the desktop and the descendants of a window.
#pragma once

#include "platform/win/windef.h"

using WNDENUMPROC = BOOL(CALLBACK*)(HWND, LPARAM);

// Calls `callback` for each top-level window, front first, until it returns FALSE.
BOOL EnumWindows(WNDENUMPROC callback, LPARAM param);
// Calls `callback` for each descendant of `parent` (children before their own children), until it
// returns FALSE.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM param);
