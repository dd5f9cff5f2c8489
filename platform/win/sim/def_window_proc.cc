// The default window procedure; every call is recorded.
#include "platform/win/sim/desktop.h"

using namespace win_sim::internal;

// Each call is logged under the desktop mutex, and the lock is let go before the message is
// handled, since WM_CLOSE, WM_SYSCOMMAND and the rest call DestroyWindow, Send, ShowWindow or
// GetWindowTextW, which run window procedures or take the mutex themselves.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  {
    auto& desktop = GetDesktop();
    std::lock_guard<std::mutex> lock(desktop.mutex);
    RecordLocked(&desktop.def_window_proc_calls, hwnd, message, wparam, lparam);
  }
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the command are masked off, so only the command kind picks the
      // action; any other command does nothing.
      switch (wparam & 0xFFF0) {
        case SC_CLOSE: Send(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_SETTEXT: {
      std::lock_guard<std::mutex> lock(GetDesktop().mutex);
      Window* window = FindWindowLocked(hwnd);
      if (!window) return FALSE;
      window->title = lparam ? reinterpret_cast<LPCWSTR>(lparam) : L"";
      return TRUE;
    }
    case WM_GETTEXT:
      return GetWindowTextW(hwnd, reinterpret_cast<LPWSTR>(lparam), static_cast<int>(wparam));
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_ACTIVATE:
      // Focus follows activation only when the window is activated and not minimized, which a
      // nonzero high word marks.
      if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(wparam)) SetFocusTo(hwnd);
      return 0;
    case WM_NCACTIVATE:
    case WM_ERASEBKGND:
      return TRUE;
    case WM_SETICON: {
      std::lock_guard<std::mutex> lock(GetDesktop().mutex);
      Window* window = FindWindowLocked(hwnd);
      if (!window) return 0;
      // ICON_SMALL sets the small slot and any other wparam sets the big one; the previous icon is
      // returned.
      HICON& slot = wparam == ICON_SMALL ? window->icon_small : window->icon_big;
      HICON old = slot;
      slot = reinterpret_cast<HICON>(lparam);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_SETFONT: {
      std::lock_guard<std::mutex> lock(GetDesktop().mutex);
      if (Window* window = FindWindowLocked(hwnd)) window->font = reinterpret_cast<HFONT>(wparam);
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
      RECT client;
      POINT origin;
      DWORD style;
      {
        std::lock_guard<std::mutex> lock(GetDesktop().mutex);
        Window* window = FindWindowLocked(hwnd);
        if (!window || !pos) return 0;
        client = ClientRectOf(*window);
        origin = POINT{client.left, client.top};
        // A child's WM_MOVE origin is its client corner relative to the parent's client area. For
        // example, a client at (110,220) inside a parent client at (100,200) gives (10,20). A
        // top-level window keeps screen coordinates.
        if (Window* parent = FindWindowLocked(window->parent)) {
          RECT parent_client = ClientRectOf(*parent);
          origin.x -= parent_client.left;
          origin.y -= parent_client.top;
        }
        style = window->style;
      }
      if (!(pos->flags & SWP_NOMOVE)) Send(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
      if (!(pos->flags & SWP_NOSIZE)) {
        WPARAM kind = (style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                      : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                              : SIZE_RESTORED;
        Send(hwnd, WM_SIZE, kind, MAKELPARAM(client.right - client.left, client.bottom - client.top));
      }
      return 0;
    }
    default:
      return 0;
  }
}

