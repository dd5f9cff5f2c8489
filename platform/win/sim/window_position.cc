// Window rectangles, z-order, showing and hiding, activation and focus.
#include <algorithm>

#include "platform/win/sim/desktop.h"

namespace win_sim::internal {

namespace {

// Minimized windows are parked at (-32000, -32000) with a 160 by 28 size.
constexpr int kMinimizedPosition = -32000;
// A single 1920 by 1080 monitor whose work area leaves out a 40-pixel bar at the bottom, giving
// {0, 0, 1920, 1040}.
constexpr RECT kPrimaryMonitor{0, 0, 1920, 1080};
constexpr LONG kTaskBarHeight = 40;

// Area of the intersection, and 0 when the rectangles are disjoint or only touch. For example,
// {0,0,10,10} and {5,5,20,20} overlap by 5 × 5 = 25.
LONG Overlap(const RECT& a, const RECT& b) {
  LONG w = std::min(a.right, b.right) - std::max(a.left, b.left);
  LONG h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// Position of the window relative to its parent's client area (the screen for top-level ones).
POINT RelativeOriginLocked(const Window& window) {
  POINT origin{window.rect.left, window.rect.top};
  if (Window* parent = FindWindowLocked(window.parent)) {
    RECT client = ClientRectOf(*parent);
    origin.x -= client.left;
    origin.y -= client.top;
  }
  return origin;
}

// Index 0 of z_order is the top. Each pass moves one window that is not above its owner to just
// above it, then rescans, for at most z.size() passes. For example, [O, W] with W owned by O
// becomes [W, O]. A moved window takes WS_EX_TOPMOST from a topmost owner.
void KeepOwnedAboveOwnersLocked() {
  auto& z = GetDesktop().z_order;
  for (size_t pass = 0; pass < z.size(); ++pass) {
    bool moved = false;
    for (size_t i = 0; i < z.size() && !moved; ++i) {
      Window* window = FindWindowLocked(z[i]);
      if (!window || !window->owner) continue;
      auto owner = std::find(z.begin(), z.end(), window->owner);
      if (owner == z.end() || owner - z.begin() > static_cast<long>(i)) continue;
      if (Window* owner_window = FindWindowLocked(window->owner)) {
        if (owner_window->ex_style & WS_EX_TOPMOST) window->ex_style |= WS_EX_TOPMOST;
      }
      HWND hwnd = z[i];
      z.erase(z.begin() + static_cast<long>(i));
      z.insert(std::find(z.begin(), z.end(), window->owner), hwnd);
      moved = true;
    }
    if (!moved) break;
  }
}

// Commands not listed, such as SW_SHOWNA, SW_SHOWNOACTIVATE, SW_MINIMIZE, SW_SHOWMINNOACTIVE and
// SW_HIDE, do not activate.
bool Activates(int command) {
  switch (command) {
    case SW_SHOWNORMAL:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMAXIMIZED:
    case SW_SHOW:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      return true;
    default:
      return false;
  }
}

// record chooses whether show_command is stored: ShowWindow stores it, ShowAfterCreate does not.
// Returns the previous visibility. WM_SHOWWINDOW is sent first, then minimize, maximize and
// restore are worked out, and finally SetWindowPos or Activate applies the result.
BOOL ShowInternal(HWND hwnd, int command, bool record) {
  auto& desktop = GetDesktop();
  bool was_visible;
  bool hide = command == SW_HIDE;
  bool top_level;
  DWORD style;
  {
    std::lock_guard<std::mutex> lock(desktop.mutex);
    Window* window = FindWindowLocked(hwnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    was_visible = window->visible;
    // Only this process's own top-level windows take activation.
    top_level = IsTopLevel(*window) && window->process_id == GetCurrentProcessId();
    style = window->style;
    if (record) window->show_command = command;
  }
  // was_visible == hide means the visibility actually changes: a visible window is being hidden or
  // a hidden one shown.
  if (was_visible == hide) Send(hwnd, WM_SHOWWINDOW, hide ? FALSE : TRUE, 0);

  UINT flags = hide ? SWP_HIDEWINDOW : SWP_SHOWWINDOW;
  RECT target{};
  bool resize = false;
  {
    std::lock_guard<std::mutex> lock(desktop.mutex);
    Window* window = FindWindowLocked(hwnd);
    // The WM_SHOWWINDOW handler may have destroyed the window.
    if (!window) return was_visible ? TRUE : FALSE;
    const bool normal = !(window->style & (WS_MINIMIZE | WS_MAXIMIZE));
    switch (command) {
      case SW_MINIMIZE:
      case SW_SHOWMINIMIZED:
      case SW_SHOWMINNOACTIVE:
        if (!(window->style & WS_MINIMIZE)) {
          // restore_rect is saved only from the normal state, so maximized then minimized keeps
          // the rect from before maximizing.
          if (normal) window->restore_rect = window->rect;
          window->style = (window->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
          target = RECT{kMinimizedPosition, kMinimizedPosition, kMinimizedPosition + 160,
                        kMinimizedPosition + 28};
          resize = true;
        }
        break;
      case SW_SHOWMAXIMIZED:
        if (!(window->style & WS_MAXIMIZE)) {
          if (normal) window->restore_rect = window->rect;
          window->style = (window->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
          // The maximized size is the work area of the monitor that overlaps restore_rect most,
          // here {0, 0, 1920, 1040}.
          target = MonitorNearestLocked(window->restore_rect).work;
          resize = true;
        }
        break;
      case SW_SHOWNORMAL:
      case SW_SHOWNOACTIVATE:
      case SW_RESTORE:
      case SW_SHOWDEFAULT:
        if (!normal) {
          window->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
          target = window->restore_rect;
          resize = true;
        }
        break;
      default:
        break;
    }
    // target is in screen coordinates and is turned into parent-client coordinates, which
    // SetWindowPos expects for children.
    if (resize && window->parent) {
      RECT client = ClientRectOf(*FindWindowLocked(window->parent));
      target.left -= client.left;
      target.right -= client.left;
      target.top -= client.top;
      target.bottom -= client.top;
    }
    style = window->style;
  }
  const bool activate = !hide && top_level && Activates(command);
  // When neither size nor visibility changes, SetWindowPos is skipped. SW_SHOW on a visible normal
  // window only calls Activate.
  if (!resize) flags |= SWP_NOMOVE | SWP_NOSIZE;
  if (!activate) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
  if (resize || was_visible == hide) {
    SetWindowPos(hwnd, HWND_TOP, target.left, target.top, target.right - target.left,
                 target.bottom - target.top, flags);
  } else if (activate) {
    Activate(hwnd);
  }
  // Minimizing hands activation on.
  if ((style & WS_MINIMIZE) && top_level && command == SW_MINIMIZE) {
    std::lock_guard<std::mutex> lock(desktop.mutex);
    if (desktop.active == hwnd) desktop.active = nullptr;
  }
  return was_visible ? TRUE : FALSE;
}

}  // namespace

// The z-order holds the topmost band first, then the rest. band is the index of the first
// non-topmost window once this one is removed. HWND_BOTTOM goes to the end, and HWND_TOP,
// HWND_TOPMOST, HWND_NOTOPMOST or an unknown handle go to the top of the window's own band. A
// known handle places the window just below it, clamped into its own band.
void PlaceInZOrderLocked(Window* window, HWND insert_after) {
  auto& z = GetDesktop().z_order;
  std::erase(z, window->hwnd);
  if (insert_after == HWND_TOPMOST) {
    window->ex_style |= WS_EX_TOPMOST;
  } else if (insert_after == HWND_NOTOPMOST || insert_after == HWND_BOTTOM) {
    window->ex_style &= ~WS_EX_TOPMOST;
  }
  const bool topmost = (window->ex_style & WS_EX_TOPMOST) != 0;
  auto band_end = std::find_if(z.begin(), z.end(), [](HWND other) {
    Window* w = FindWindowLocked(other);
    return w && !(w->ex_style & WS_EX_TOPMOST);
  });
  const long band = band_end - z.begin();
  long position;
  auto after = std::find(z.begin(), z.end(), insert_after);
  if (insert_after == HWND_BOTTOM) {
    position = static_cast<long>(z.size());
  } else if (insert_after == HWND_TOP || insert_after == HWND_TOPMOST ||
             insert_after == HWND_NOTOPMOST || after == z.end()) {
    position = topmost ? 0 : band;
  } else {
    position = (after - z.begin()) + 1;
    // For example, with [T1, N1, N2] and only T1 topmost, band is 1. A non-topmost window inserted
    // after T1 lands at max(1, 1) = 1, and a topmost one after N1 at min(2, 1) = 1.
    position = topmost ? std::min(position, band) : std::max(position, band);
  }
  z.insert(z.begin() + position, window->hwnd);
  KeepOwnedAboveOwnersLocked();
}

// Returns the monitor with the largest overlap, keeping the earlier one on ties. With no overlap
// at all, the first monitor is returned.
const Monitor& MonitorNearestLocked(const RECT& rect) {
  const auto& monitors = GetDesktop().monitors;
  const Monitor* best = &monitors.front();
  LONG best_overlap = 0;
  for (const auto& monitor : monitors) {
    LONG overlap = Overlap(rect, monitor.rect);
    if (overlap > best_overlap) {
      best = &monitor;
      best_overlap = overlap;
    }
  }
  return *best;
}

// Rebuilds the single primary monitor, with the first handle from next_monitor; next_monitor is
// then advanced past it.
void ResetMonitorsLocked() {
  auto& desktop = GetDesktop();
  desktop.monitors.clear();
  desktop.next_monitor = 0x00010001;
  RECT work = kPrimaryMonitor;
  work.bottom -= kTaskBarHeight;
  desktop.monitors.push_back(
      Monitor{reinterpret_cast<HMONITOR>(desktop.next_monitor), kPrimaryMonitor, work,
              L"\\\\.\\DISPLAY1"});
  desktop.next_monitor += 0x10;
}

void ShowAfterCreate(HWND hwnd) { ShowInternal(hwnd, SW_SHOW, false); }

}  // namespace win_sim::internal

using namespace win_sim::internal;

// x and y are relative to the parent's client area for children and to the screen for top-level
// windows. Missing position or size is filled from the current rect, and WM_WINDOWPOSCHANGING may
// edit pos before it is applied. WM_WINDOWPOSCHANGED follows, then activation; hiding a visible
// window runs AfterDestroy.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  auto& desktop = GetDesktop();
  WINDOWPOS pos{hwnd, insert_after, x, y, cx, cy, flags};
  bool was_visible;
  bool top_level;
  bool foreign;
  {
    std::lock_guard<std::mutex> lock(desktop.mutex);
    Window* window = FindWindowLocked(hwnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    POINT origin = RelativeOriginLocked(*window);
    if (flags & SWP_NOMOVE) {
      pos.x = origin.x;
      pos.y = origin.y;
    }
    if (flags & SWP_NOSIZE) {
      pos.cx = window->rect.right - window->rect.left;
      pos.cy = window->rect.bottom - window->rect.top;
    }
    was_visible = window->visible;
    top_level = IsTopLevel(*window);
    foreign = window->process_id != GetCurrentProcessId();
  }
  // pos is passed by pointer, so every change the procedure makes, including flags and
  // hwndInsertAfter, is applied below.
  if (!(flags & SWP_NOSENDCHANGING)) Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  bool now_visible;
  {
    std::lock_guard<std::mutex> lock(desktop.mutex);
    Window* window = FindWindowLocked(hwnd);
    // The window may have been destroyed while handling WM_WINDOWPOSCHANGING.
    if (!window) return FALSE;
    POINT parent_origin{0, 0};
    if (Window* parent = FindWindowLocked(window->parent)) {
      RECT client = ClientRectOf(*parent);
      parent_origin = POINT{client.left, client.top};
    }
    window->rect = RECT{parent_origin.x + pos.x, parent_origin.y + pos.y,
                        parent_origin.x + pos.x + pos.cx, parent_origin.y + pos.y + pos.cy};
    // restore_rect follows the window only while it is neither minimized nor maximized.
    if (!(window->style & (WS_MINIMIZE | WS_MAXIMIZE))) window->restore_rect = window->rect;
    if (!(pos.flags & SWP_NOZORDER) && top_level) PlaceInZOrderLocked(window, pos.hwndInsertAfter);
    if (pos.flags & SWP_SHOWWINDOW) window->visible = true;
    if (pos.flags & SWP_HIDEWINDOW) window->visible = false;
    now_visible = window->visible;
  }
  Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  // Windows of other processes never take activation here, nor hand it on when hidden.
  if (foreign) return TRUE;
  // A newly shown top-level window activates unless SWP_NOACTIVATE or WS_EX_NOACTIVATE applies. An
  // already visible one also activates when neither SWP_NOACTIVATE nor SWP_NOZORDER is set.
  if (now_visible && !was_visible && top_level && !(pos.flags & SWP_NOACTIVATE)) {
    bool can_activate;
    {
      std::lock_guard<std::mutex> lock(desktop.mutex);
      Window* window = FindWindowLocked(hwnd);
      can_activate = window && !(window->ex_style & WS_EX_NOACTIVATE);
    }
    if (can_activate) Activate(hwnd);
  } else if (now_visible && top_level && !(pos.flags & (SWP_NOACTIVATE | SWP_NOZORDER))) {
    bool can_activate;
    {
      std::lock_guard<std::mutex> lock(desktop.mutex);
      Window* window = FindWindowLocked(hwnd);
      can_activate = window && !(window->ex_style & WS_EX_NOACTIVATE);
    }
    if (can_activate) Activate(hwnd);
  }
  // Hiding a visible window runs the same AfterDestroy step as destruction, with whether it was
  // active.
  if (!now_visible && was_visible) {
    bool was_active;
    {
      std::lock_guard<std::mutex> lock(desktop.mutex);
      was_active = desktop.active == hwnd;
    }
    AfterDestroy(hwnd, was_active);
  }
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, int command) { return ShowInternal(hwnd, command, true); }

// Only checks the handle; nothing is painted.
BOOL UpdateWindow(HWND hwnd) { return IsWindow(hwnd); }

// Never changes z-order or activation. SWP_NOREDRAW only shows up in the WINDOWPOS flags the
// procedure sees.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// The rect is in screen coordinates.
BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window || !rect) {
    SetLastError(window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = window->rect;
  return TRUE;
}

// The client size, with the origin always (0, 0).
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window || !rect) {
    SetLastError(window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT client = ClientRectOf(*window);
  *rect = RECT{0, 0, client.right - client.left, client.bottom - client.top};
  return TRUE;
}

// Frame sizes of this desktop: a sizing frame of 8 pixels, a thin border of 1, a dialog frame of
// 3, a caption of 23 and a menu bar of 20.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style) {
  // The frame widens the left, right and bottom edges; the top also takes the caption, only when
  // both WS_CAPTION bits are set, and the menu. For example, WS_OVERLAPPEDWINDOW with a menu on
  // {0, 0, 800, 600} gives {-8, -51, 808, 608}.
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONG frame = 0;
  if (style & WS_THICKFRAME) {
    frame = 8;
  } else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) {
    frame = 3;
  } else if (style & WS_BORDER) {
    frame = 1;
  }
  if (ex_style & WS_EX_CLIENTEDGE) frame += 2;
  LONG top = frame;
  if ((style & WS_CAPTION) == WS_CAPTION) top += 23;
  if (menu) top += 20;
  rect->left -= frame;
  rect->right += frame;
  rect->top -= top;
  rect->bottom += frame;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
  return AdjustWindowRectEx(rect, style, menu, 0);
}

// Adds the client origin in screen coordinates, and sets no last error on failure.
BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window || !point) return FALSE;
  RECT client = ClientRectOf(*window);
  point->x += client.left;
  point->y += client.top;
  return TRUE;
}

// Subtracts the client origin, the inverse of ClientToScreen.
BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window || !point) return FALSE;
  RECT client = ClientRectOf(*window);
  point->x -= client.left;
  point->y -= client.top;
  return TRUE;
}
