// Window enumeration (EnumWindows, EnumChildWindows) and child windows of other processes.
#include <algorithm>
#include <vector>

#include "platform/win/errhandlingapi.h"
#include "platform/win/sim/desktop.h"
#include "platform/win/sim/window_enum_sim.h"
#include "platform/win/winerror.h"
#include "platform/win/winuser_enum.h"

using namespace win_sim::internal;

namespace {

// Descendants of `parent`, each window's children (in creation order) right after it.
void CollectDescendantsLocked(HWND parent, std::vector<HWND>* out) {
  // Scans every window for direct children of parent. Windows whose life is still kCreating are
  // skipped, so callbacks only see windows that have finished WM_CREATE.
  std::vector<const Window*> children;
  for (const auto& [hwnd, window] : GetDesktop().windows) {
    if (window->parent == parent && window->life != Lifecycle::kCreating) {
      children.push_back(window.get());
    }
  }
  // Sorting by serial gives creation order regardless of the map's order. The walk is depth-first:
  // with A having children B then C, and B having child D, the order is B, D, C.
  std::sort(children.begin(), children.end(),
            [](const Window* a, const Window* b) { return a->serial < b->serial; });
  for (const Window* child : children) {
    out->push_back(child->hwnd);
    CollectDescendantsLocked(child->hwnd, out);
  }
}

// Calls back outside the desktop's lock, skipping windows destroyed since the list was taken.
BOOL CallEach(const std::vector<HWND>& windows, WNDENUMPROC callback, LPARAM param) {
  for (HWND hwnd : windows) {
    {
      std::lock_guard<std::mutex> lock(GetDesktop().mutex);
      // The lock is held only for the lookup, so the callback runs unlocked and may create or
      // destroy windows itself.
      if (!FindWindowLocked(hwnd)) continue;
    }
    // A callback returning FALSE stops the walk and makes the whole enumeration return FALSE.
    if (!callback(hwnd, param)) return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL EnumWindows(WNDENUMPROC callback, LPARAM param) {
  if (!callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<HWND> windows;
  {
    std::lock_guard<std::mutex> lock(GetDesktop().mutex);
    // Only top-level windows are in z_order, listed from the top (index 0) down, so children are
    // never enumerated here.
    for (HWND hwnd : GetDesktop().z_order) {
      const Window* window = FindWindowLocked(hwnd);
      if (window && window->life != Lifecycle::kCreating) windows.push_back(hwnd);
    }
  }
  return CallEach(windows, callback, param);
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM param) {
  if (!callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A null parent enumerates top-level windows only.
  if (!parent) return EnumWindows(callback, param);
  std::vector<HWND> windows;
  {
    std::lock_guard<std::mutex> lock(GetDesktop().mutex);
    if (!FindWindowLocked(parent)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    CollectDescendantsLocked(parent, &windows);
  }
  return CallEach(windows, callback, param);
}

namespace win_sim {

// The window is created as a foreign top-level window, then taken out of the z-order and
// re-parented, with WS_POPUP swapped for WS_CHILD. WS_EX_TOPMOST is cleared first so creation
// never places it in the topmost band. Returns null when parent is unknown.
HWND CreateForeignChildWindow(HWND parent, const ForeignWindow& shape) {
  auto& desktop = GetDesktop();
  std::lock_guard<std::mutex> lock(desktop.mutex);
  if (!FindWindowLocked(parent)) return nullptr;
  ForeignWindow child_shape = shape;
  child_shape.ex_style &= ~WS_EX_TOPMOST;
  HWND hwnd = CreateForeignWindowLocked(child_shape);
  Window* window = FindWindowLocked(hwnd);
  std::erase(desktop.z_order, hwnd);
  window->parent = parent;
  window->owner = nullptr;
  window->style = (window->style & ~WS_POPUP) | WS_CHILD;
  return hwnd;
}

}  // namespace win_sim
