// The DPI scale of a root window: the window's own DPI when the process follows each monitor's
// DPI, else the screen's.
#pragma once

#include "platform/win/windows.h"

namespace client {

// A function of user32.dll by name, or null where this Windows lacks it.
template <typename Function>
Function FindUser32Function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                : nullptr;
}

// Whether the process is per-monitor DPI aware; asked once.
bool IsProcessPerMonitorDpiAware();

// The window's DPI scale when the process follows each monitor's DPI, else the screen's.
float GetWindowScaleFactor(HWND hwnd);

}  // namespace client
