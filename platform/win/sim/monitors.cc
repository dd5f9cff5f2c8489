// Monitors with their work areas; tests add and remove them while the system runs.
#include <algorithm>
#include <optional>

#include "platform/win/sim/desktop.h"
#include "platform/win/sim/sim_internal.h"

using namespace win_sim::internal;

namespace {

// Keeps the desktop's monitor list, whose first entry is the primary, and answers the monitor
// calls from it under the desktop mutex. Rectangles are half-open, so a point on a right or bottom
// edge belongs to the next monitor. MonitorFromPoint and MonitorFromWindow turn their input into a
// rectangle and let FromRectLocked choose by overlap or by the flags' fallback. AddMonitor and
// RemoveMonitor change the list, release the lock and then send WM_DISPLAYCHANGE to this process's
// top-level windows. SetWorkArea changes a work area without any broadcast.
bool Contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Measures to the nearest pixel inside the half-open rectangle: with left 0 and right 100, x = 105
// is 6 from pixel 99, so with no vertical offset the result is 36; a point inside gives 0.
LONG DistanceSquared(const RECT& r, POINT p) {
  LONG dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
  LONG dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
  return dx * dx + dy * dy;
}

// Strict comparisons mean rectangles that only share an edge, such as [0,100) and [100,200), do
// not intersect.
bool Intersects(const RECT& a, const RECT& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) &&
         std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// The caller must hold the desktop mutex. Flags matter only when no monitor overlaps:
// DEFAULTTONULL gives null, DEFAULTTOPRIMARY the first entry, and any other value the monitor
// nearest the rectangle's center, with ties going to the earlier entry.
HMONITOR FromRectLocked(const RECT& rect, DWORD flags) {
  const auto& monitors = GetDesktop().monitors;
  bool any = false;
  for (const auto& m : monitors) any = any || Intersects(m.rect, rect);
  if (!any) {
    if (flags == MONITOR_DEFAULTTONULL) return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY) return monitors.front().handle;
    POINT center{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    const Monitor* nearest = &monitors.front();
    for (const auto& m : monitors) {
      if (DistanceSquared(m.rect, center) < DistanceSquared(nearest->rect, center)) nearest = &m;
    }
    return nearest->handle;
  }
  return MonitorNearestLocked(rect).handle;
}

// The pointer points into the list, so it is valid only while the lock is held and the list is
// unchanged.
const Monitor* FindMonitorLocked(HMONITOR handle) {
  for (const auto& m : GetDesktop().monitors) {
    if (m.handle == handle) return &m;
  }
  return nullptr;
}

// Top-level windows of this process hear about display changes.
void BroadcastDisplayChange() {
  // Targets are gathered under the lock and messages are sent after releasing it; std::mutex is
  // not recursive, so a handler on this thread calling back into these functions would deadlock if
  // the lock were still held.
  std::vector<HWND> targets;
  RECT primary;
  {
    std::lock_guard<std::mutex> lock(GetDesktop().mutex);
    primary = GetDesktop().monitors.front().rect;
    for (HWND hwnd : GetDesktop().z_order) {
      Window* window = FindWindowLocked(hwnd);
      if (window && window->process_id == GetCurrentProcessId()) targets.push_back(hwnd);
    }
  }
  for (HWND hwnd : targets) {
    // wParam is the bits per pixel, and lParam packs the primary monitor's width and height.
    Send(hwnd, WM_DISPLAYCHANGE, 32, MAKELPARAM(primary.right - primary.left, primary.bottom - primary.top));
  }
}

}  // namespace

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  for (const auto& m : GetDesktop().monitors) {
    if (Contains(m.rect, point)) return m.handle;
  }
  // A point outside every monitor becomes a 1x1 rectangle, so its fallback follows the same flag
  // rules as a rectangle.
  RECT rect{point.x, point.y, point.x + 1, point.y + 1};
  return FromRectLocked(rect, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  // An unknown window gets the primary for every flag except DEFAULTTONULL.
  if (!window) {
    if (flags == MONITOR_DEFAULTTONULL) return nullptr;
    return GetDesktop().monitors.front().handle;
  }
  // A minimized window is placed by its restore rectangle rather than its minimized one.
  return FromRectLocked((window->style & WS_MINIMIZE) ? window->restore_rect : window->rect, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info) {
  if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Tests can force a failure here; it comes after argument checks and before the lock.
  if (std::optional<DWORD> error = InjectedFailure("GetMonitorInfoW")) {
    SetLastError(*error);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  const Monitor* m = FindMonitorLocked(monitor);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  info->rcMonitor = m->rect;
  info->rcWork = m->work;
  // The primary flag comes only from being first in the list.
  info->dwFlags = m == &GetDesktop().monitors.front() ? MONITORINFOF_PRIMARY : 0;
  if (info->cbSize == sizeof(MONITORINFOEXW)) {
    auto* extended = static_cast<MONITORINFOEXW*>(info);
    // Long device names are cut to CCHDEVICENAME - 1 characters so the NUL always fits.
    size_t count = std::min(m->device.size(), static_cast<size_t>(CCHDEVICENAME - 1));
    std::copy_n(m->device.begin(), count, extended->szDevice);
    extended->szDevice[count] = L'\0';
  }
  return TRUE;
}

BOOL EnumDisplayMonitors(HDC, LPCRECT clip, MONITORENUMPROC callback, LPARAM data) {
  if (!callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The list is copied so callbacks may call monitor functions that take the same mutex; the HDC
  // is ignored and clip is compared in screen coordinates.
  std::vector<Monitor> monitors;
  {
    std::lock_guard<std::mutex> lock(GetDesktop().mutex);
    monitors = GetDesktop().monitors;
  }
  for (auto& m : monitors) {
    if (clip && !Intersects(*clip, m.rect)) continue;
    RECT rect = m.rect;
    // Each callback gets its own copy of the rectangle, and returning FALSE stops the walk and
    // makes this call return FALSE.
    if (!callback(m.handle, nullptr, &rect, data)) return FALSE;
  }
  return TRUE;
}

namespace win_sim {

HMONITOR AddMonitor(const RECT& rect, const RECT& work_area) {
  HMONITOR handle;
  {
    auto& desktop = GetDesktop();
    std::lock_guard<std::mutex> lock(desktop.mutex);
    // Handles come from a counter that steps by 0x10 and is never rewound, so a removed monitor's
    // handle is not given out again.
    handle = reinterpret_cast<HMONITOR>(desktop.next_monitor);
    desktop.next_monitor += 0x10;
    // Numbered from the count before adding, so the second monitor in the list is named
    // \\.\DISPLAY2.
    std::wstring device = L"\\\\.\\DISPLAY" + std::to_wstring(desktop.monitors.size() + 1);
    desktop.monitors.push_back(Monitor{handle, rect, work_area, device});
  }
  BroadcastDisplayChange();
  return handle;
}

bool RemoveMonitor(HMONITOR monitor) {
  {
    auto& desktop = GetDesktop();
    std::lock_guard<std::mutex> lock(desktop.mutex);
    auto& monitors = desktop.monitors;
    auto it = std::find_if(monitors.begin(), monitors.end(),
                           [&](const Monitor& m) { return m.handle == monitor; });
    // Neither an unknown handle nor the primary is removed, and no broadcast follows.
    if (it == monitors.end() || it == monitors.begin()) return false;  // the primary stays
    monitors.erase(it);
  }
  BroadcastDisplayChange();
  return true;
}

bool SetWorkArea(HMONITOR monitor, const RECT& work_area) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  for (auto& m : GetDesktop().monitors) {
    if (m.handle == monitor) {
      m.work = work_area;
      return true;
    }
  }
  return false;
}

// Returns a copy, so callers can read it without the lock.
std::vector<MonitorInfo> Monitors() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  std::vector<MonitorInfo> result;
  for (const auto& m : GetDesktop().monitors) {
    result.push_back(MonitorInfo{m.handle, m.rect, m.work, m.device});
  }
  return result;
}

}  // namespace win_sim
