/*
 * Lets hit tests over a frameless root window's draggable region fall through its child windows.
 * SubclassWindow stores a child's previous procedure and the region as window properties, and
 * SubclassedWindowProc reads both on every message. UnsubclassWindow restores the procedure and
 * removes both properties.
 */
#include "shell/draggable_region_win.h"

namespace client {

namespace {

// Subclassed children keep their own procedure and the draggable region here.
constexpr wchar_t kParentWndProc[] = L"CefParentWndProc";
constexpr wchar_t kDraggableRegion[] = L"CefDraggableRegion";

LRESULT CALLBACK SubclassedWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto old_proc = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kParentWndProc));
  auto region = reinterpret_cast<HRGN>(GetPropW(hwnd, kDraggableRegion));
  // The child's own procedure answers first, and only its HTCLIENT over the region is changed.
  const LRESULT result = CallWindowProcW(old_proc, hwnd, message, wparam, lparam);
  if (message == WM_NCHITTEST && result == HTCLIENT) {
    POINT point = PointOf(lparam);
    ScreenToClient(hwnd, &point);
    // Let the root window answer: it says HTCAPTION for its draggable region.
    if (region && PtInRegion(region, point.x, point.y)) return HTTRANSPARENT;
  }
  return result;
}

}  // namespace

POINT PointOf(LPARAM lparam) {
  // Casting each 16-bit half to short keeps negative coordinates; for example, a low word of
  // 0xFFF6 gives x = -10.
  return POINT{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lparam))),
               static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lparam)))};
}

BOOL CALLBACK SubclassWindow(HWND hwnd, LPARAM region) {
  // A child that already has the property is skipped, so a repeated enumeration never chains the
  // procedure onto itself.
  if (GetPropW(hwnd, kParentWndProc)) return TRUE;
  // SetWindowLongPtrW returns 0 both on failure and when the previous value was 0; clearing the
  // last error first tells these two cases apart.
  SetLastError(0);
  const LONG_PTR old_proc =
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassedWindowProc));
  // On failure the child stays unsubclassed and the enumeration goes on.
  if (old_proc == 0 && GetLastError() != 0) return TRUE;
  SetPropW(hwnd, kParentWndProc, reinterpret_cast<HANDLE>(old_proc));
  SetPropW(hwnd, kDraggableRegion, reinterpret_cast<HANDLE>(region));
  return TRUE;
}

BOOL CALLBACK UnsubclassWindow(HWND hwnd, LPARAM) {
  auto old_proc = reinterpret_cast<LONG_PTR>(GetPropW(hwnd, kParentWndProc));
  // A child that was never subclassed has no stored procedure, so it keeps its current one.
  if (old_proc) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, old_proc);
  RemovePropW(hwnd, kParentWndProc);
  RemovePropW(hwnd, kDraggableRegion);
  return TRUE;
}

}  // namespace client
