// Activation, the foreground window and the keyboard focus.
#include "platform/win/sim/desktop.h"

namespace win_sim::internal {

namespace {

// Decides which windows may take activation after the active one is destroyed: visible, enabled
// top-level windows of this process that are neither no-activate nor tool windows.
bool CanActivateLocked(const Window& window) {
  return IsTopLevel(window) && window.visible && !(window.style & WS_DISABLED) &&
         window.process_id == GetCurrentProcessId() &&
         !(window.ex_style & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW));
}

}  // namespace

// Activation goes to the top-level root of `hwnd`, not to `hwnd` itself. The root is raised before
// the comparison with the old active window, so re-activating the active window still brings it to
// the top. The messages are sent after the lock is released, because handlers may call
// GetActiveWindow or SetFocus, which take the same non-recursive mutex. A null `hwnd` clears the
// active window, the foreground window and the focus.
void Activate(HWND hwnd) {
  HWND old;
  HWND root = nullptr;
  bool minimized = false;
  {
    auto& desktop = GetDesktop();
    std::lock_guard<std::mutex> lock(desktop.mutex);
    if (hwnd) {
      root = RootOfLocked(hwnd);
      Window* window = FindWindowLocked(root);
      // Disabled windows and windows that refuse activation keep it where it is.
      if (!window || window->message_only || (window->style & WS_DISABLED) ||
          (window->ex_style & WS_EX_NOACTIVATE)) {
        return;
      }
      minimized = (window->style & WS_MINIMIZE) != 0;
      PlaceInZOrderLocked(window, HWND_TOP);
    }
    old = desktop.active;
    if (old == root) return;
    desktop.active = root;
    desktop.foreground = root;
  }
  // The old window may already be destroyed, for example when this is called from AfterDestroy.
  if (old && IsWindow(old)) {
    Send(old, WM_NCACTIVATE, FALSE, 0);
    Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(root));
  }
  if (root) {
    Send(root, WM_NCACTIVATE, TRUE, 0);
    // The high word of wParam tells the window whether it is minimized.
    Send(root, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, minimized ? 1 : 0), reinterpret_cast<LPARAM>(old));
  } else {
    SetFocusTo(nullptr);
  }
}

// Does nothing when the focus does not change. Otherwise the losing window learns which window
// gains the focus, and the gaining window learns which one lost it.
void SetFocusTo(HWND hwnd) {
  HWND old;
  {
    auto& desktop = GetDesktop();
    std::lock_guard<std::mutex> lock(desktop.mutex);
    old = desktop.focus;
    if (old == hwnd) return;
    desktop.focus = hwnd;
  }
  if (old && IsWindow(old)) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd) Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}


// Only the destruction of the active window moves activation: it goes to the first window in
// `z_order` that passes CanActivateLocked. When none does, Activate(nullptr) clears activation and
// focus.
void AfterDestroy(HWND, bool was_active) {
  if (!was_active) return;
  HWND next = nullptr;
  {
    auto& desktop = GetDesktop();
    std::lock_guard<std::mutex> lock(desktop.mutex);
    for (HWND candidate : desktop.z_order) {
      Window* window = FindWindowLocked(candidate);
      if (window && CanActivateLocked(*window)) {
        next = candidate;
        break;
      }
    }
  }
  Activate(next);
}

}  // namespace win_sim::internal

using namespace win_sim::internal;

HWND GetActiveWindow() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  return GetDesktop().active;
}

HWND GetForegroundWindow() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  return GetDesktop().foreground;
}

HWND GetFocus() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  return GetDesktop().focus;
}

HWND SetActiveWindow(HWND hwnd) {
  // Read before validation, and returned even when Activate declines to move activation.
  HWND old = GetActiveWindow();
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  Activate(hwnd);
  return old;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  Activate(hwnd);
  return TRUE;
}

HWND SetFocus(HWND hwnd) {
  HWND old = GetFocus();
  if (hwnd && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The window's root is activated first; the focus still moves to `hwnd` when Activate leaves
  // activation where it is. A null `hwnd` only clears the focus.
  if (hwnd) Activate(hwnd);
  SetFocusTo(hwnd);
  return old;
}

