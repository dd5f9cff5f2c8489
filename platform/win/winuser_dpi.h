// Per-monitor DPI: the process's awareness (shcore.dll) and the window manager's per-window
// functions. Programs that also run on older systems find these by name at run time.
#pragma once

#include "platform/win/windef.h"

enum PROCESS_DPI_AWARENESS {
  PROCESS_DPI_UNAWARE = 0,
  PROCESS_SYSTEM_DPI_AWARE = 1,
  PROCESS_PER_MONITOR_DPI_AWARE = 2,
};

// shcore.dll.
HRESULT GetProcessDpiAwareness(HANDLE process, PROCESS_DPI_AWARENESS* value);

// user32.dll. EnableNonClientDpiScaling works only while the window handles WM_NCCREATE, in a
// per-monitor aware process; EnableChildWindowDpiMessage lets a window's children receive
// WM_DPICHANGED.
UINT GetDpiForWindow(HWND window);
BOOL EnableNonClientDpiScaling(HWND window);
BOOL EnableChildWindowDpiMessage(HWND window, BOOL enable);
