// Windows: state, parents, owners and lookups.
#include <algorithm>

#include "platform/win/sim/desktop.h"

using namespace win_sim::internal;

// Holds the desktop mutex for the lookup. An unknown handle gives FALSE and, unlike most functions
// here, sets no last error.
BOOL IsWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  return FindWindowLocked(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  // Visible only when the window and all its parents are.
  for (Window* window = FindWindowLocked(hwnd); window; window = FindWindowLocked(window->parent)) {
    // A hidden window anywhere on the chain makes the answer FALSE. The walk ends with TRUE at the
    // first window whose parent handle is null.
    if (!window->visible) return FALSE;
    if (!window->parent) return TRUE;
  }
  // Reached when `hwnd` is unknown, or when a parent handle in the chain no longer resolves to a
  // window.
  return FALSE;
}

// Returns the state before the call: TRUE if the window was disabled. A nonzero `enable` counts as
// enabling.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool was_disabled;
  {
    std::lock_guard<std::mutex> lock(GetDesktop().mutex);
    Window* window = FindWindowLocked(hwnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    was_disabled = (window->style & WS_DISABLED) != 0;
    // When nothing changes, it returns early and sends no WM_ENABLE. For example, enabling an
    // enabled window gives was_disabled false and !enable false, so it returns FALSE.
    if (was_disabled == !enable) return was_disabled ? TRUE : FALSE;
    if (enable) {
      window->style &= ~WS_DISABLED;
    } else {
      window->style |= WS_DISABLED;
    }
  }
  // The message goes out after the inner block releases the desktop mutex. That way whatever
  // handles it can call functions here that lock the mutex again.
  Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  // && binds tighter than ?:, so an unknown handle gives FALSE. IsZoomed below works the same way
  // with WS_MAXIMIZE.
  return window && (window->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  return window && (window->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // WS_CHILD is tested first, so a window with both styles reports its parent. A window with
  // neither style gets null with no error set.
  if (window->style & WS_CHILD) return window->parent;
  if (window->style & WS_POPUP) return window->owner;
  return nullptr;
}

HWND SetParent(HWND child, HWND new_parent) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(child);
  // A null `new_parent` or HWND_MESSAGE is accepted without lookup. Any other handle must name a
  // live window.
  if (!window || (new_parent && new_parent != HWND_MESSAGE && !FindWindowLocked(new_parent))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The result is the stored parent field, which is null for a top-level or message-only window.
  HWND old = window->parent;
  auto& desktop = GetDesktop();
  // The window is taken out of the z-order before its parent changes. It is put back at the top
  // only if it is top-level afterwards, so it never appears twice and a new child never stays
  // listed.
  std::erase(desktop.z_order, child);
  window->message_only = new_parent == HWND_MESSAGE;
  // HWND_MESSAGE itself is never stored as a parent; it only sets message_only.
  window->parent = (new_parent && new_parent != HWND_MESSAGE) ? new_parent : nullptr;
  if (IsTopLevel(*window)) PlaceInZOrderLocked(window, HWND_TOP);
  return old;
}

HWND GetWindow(HWND hwnd, UINT command) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  auto& z = GetDesktop().z_order;
  auto it = std::find(z.begin(), z.end(), hwnd);
  switch (command) {
    case GW_OWNER:
      return window->owner;
    case GW_HWNDFIRST:
      // FIRST and LAST answer only for a top-level window. NEXT and PREV need `hwnd` itself in the
      // z-order, so a child gets null for all four.
      return IsTopLevel(*window) && !z.empty() ? z.front() : nullptr;
    case GW_HWNDLAST:
      return IsTopLevel(*window) && !z.empty() ? z.back() : nullptr;
    case GW_HWNDNEXT:
      return it != z.end() && it + 1 != z.end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV:
      return it != z.end() && it != z.begin() ? *(it - 1) : nullptr;
    case GW_CHILD: {
      const Window* first = nullptr;
      // Scans every window and keeps the direct child with the smallest serial.
      for (const auto& [other, w] : GetDesktop().windows) {
        if (w->parent == hwnd && (!first || w->serial < first->serial)) first = w.get();
      }
      return first ? first->hwnd : nullptr;
    }
    default:
      // An unrecognised command sets ERROR_INVALID_PARAMETER; an unknown handle above sets
      // ERROR_INVALID_WINDOW_HANDLE.
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  // Unlike GetParent, an unknown handle or flag returns null without setting a last error.
  if (!window) return nullptr;
  switch (flags) {
    case GA_PARENT:
      return window->parent;
    case GA_ROOT:
      return RootOfLocked(hwnd);
    case GA_ROOTOWNER: {
      Window* root = FindWindowLocked(RootOfLocked(hwnd));
      while (root && root->owner && FindWindowLocked(root->owner)) root = FindWindowLocked(root->owner);
      return root ? root->hwnd : nullptr;
    }
    default:
      return nullptr;
  }
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD process_id) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (process_id) *process_id = window->process_id;
  // The process id is written even when no thread id is stored. In that case the result is the
  // process id plus 4: a window of process 4120 with thread_id 0 reports 4124.
  return window->thread_id != 0 ? window->thread_id : window->process_id + 4;
}


HWND FindWindowW(LPCWSTR class_name, LPCWSTR window_name) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  // Top-level windows in z-order; message-only windows are never found.
  for (HWND hwnd : GetDesktop().z_order) {
    Window* window = FindWindowLocked(hwnd);
    // Handles in the z-order that no longer resolve, and windows still being created, are skipped.
    if (!window || window->life == Lifecycle::kCreating) continue;
    if (class_name && ClassKey(window->window_class->name) != ClassKey(class_name)) continue;
    if (window_name && window->title != window_name) continue;
    return hwnd;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

