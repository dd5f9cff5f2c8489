/*
 * Works out a window's DPI scale: the window's own DPI over 96 when the process is per-monitor DPI
 * aware and user32 has GetDpiForWindow, otherwise the screen-wide factor.
 */
#include "shell/window_scale_win.h"

#include "shell/util_win.h"

namespace client {

namespace {

using GetProcessDpiAwarenessPtr = HRESULT(WINAPI*)(HANDLE, PROCESS_DPI_AWARENESS*);
using GetDpiForWindowPtr = UINT(WINAPI*)(HWND);

}  // namespace

bool IsProcessPerMonitorDpiAware() {
  // Asked once per process; a missing shcore, a missing export or a failed query all count as not
  // aware.
  static const bool aware = [] {
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    if (!shcore) return false;
    auto get_awareness = reinterpret_cast<GetProcessDpiAwarenessPtr>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "GetProcessDpiAwareness")));
    PROCESS_DPI_AWARENESS awareness = PROCESS_DPI_UNAWARE;
    return get_awareness && SUCCEEDED(get_awareness(nullptr, &awareness)) &&
           awareness == PROCESS_PER_MONITOR_DPI_AWARE;
  }();
  return aware;
}

float GetWindowScaleFactor(HWND hwnd) {
  if (hwnd && IsProcessPerMonitorDpiAware()) {
    // Looked up once; a null hwnd or a missing function falls back to the screen factor. Example:
    // 144 DPI gives 1.5.
    static const auto get_dpi = FindUser32Function<GetDpiForWindowPtr>("GetDpiForWindow");
    if (get_dpi) return static_cast<float>(get_dpi(hwnd)) / 96.0f;
  }
  return GetScreenScaleFactor();
}

}  // namespace client
