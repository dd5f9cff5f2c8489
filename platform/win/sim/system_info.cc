// System metrics, sessions and the screen's device context.
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "platform/win/sim/desktop.h"

namespace {

// Simulates GetSystemMetrics, session lookup and screen device contexts on the simulated desktop.
// GetSystemMetrics takes a value set by the test first, then one derived from the desktop's
// monitors, then a built-in default, and otherwise returns 0. GetDC and ReleaseDC only move a
// counter of open contexts, which tests read through OutstandingDeviceContexts, and GetDeviceCaps
// reports the DPI for any non-null context. g_mutex guards these globals, and ResetSystemInfo
// restores their defaults.
std::mutex g_mutex;
std::map<int, int> g_metrics;
// nullopt makes ProcessIdToSessionId fail with ERROR_ACCESS_DENIED.
std::optional<DWORD> g_session = 1;
int g_dpi = 96;
int g_open_dcs = 0;

const std::map<int, int>& Defaults() {
  static const std::map<int, int> defaults = {
      {SM_CYCAPTION, 23}, {SM_CXBORDER, 1},
      {SM_CYBORDER, 1},    {SM_CXICON, 32},     {SM_CYICON, 32},    {SM_CYMENU, 20},
      {SM_CXFRAME, 4},     {SM_CYFRAME, 4},     {SM_CXSMICON, 16},  {SM_CYSMICON, 16},
      {SM_CXPADDEDBORDER, 4}, {SM_REMOTESESSION, 0},
      {SM_CXDOUBLECLK, 4},  {SM_CYDOUBLECLK, 4}};
  return defaults;
}

// Screen metrics that follow the monitors.
std::optional<int> MonitorMetric(int index) {
  // The first monitor is the primary, and the virtual screen is the bounding box of all monitors.
  // With (0,0,1920,1080) first and (-1280,0,0,1024): SM_CXSCREEN is 1920, SM_XVIRTUALSCREEN is
  // -1280, SM_CXVIRTUALSCREEN is 3200 and SM_CYVIRTUALSCREEN is 1080.
  auto& desktop = win_sim::internal::GetDesktop();
  std::lock_guard<std::mutex> lock(desktop.mutex);
  const auto& monitors = desktop.monitors;
  RECT all = monitors.front().rect;
  for (const auto& m : monitors) {
    all.left = std::min(all.left, m.rect.left);
    all.top = std::min(all.top, m.rect.top);
    all.right = std::max(all.right, m.rect.right);
    all.bottom = std::max(all.bottom, m.rect.bottom);
  }
  const RECT& primary = monitors.front().rect;
  switch (index) {
    case SM_CMONITORS: return static_cast<int>(monitors.size());
    case SM_CXSCREEN: return primary.right - primary.left;
    case SM_CYSCREEN: return primary.bottom - primary.top;
    case SM_XVIRTUALSCREEN: return all.left;
    case SM_YVIRTUALSCREEN: return all.top;
    case SM_CXVIRTUALSCREEN: return all.right - all.left;
    case SM_CYVIRTUALSCREEN: return all.bottom - all.top;
    default: return std::nullopt;
  }
}

}  // namespace

// A value set by the test overrides even the monitor-derived metrics. g_mutex is released before
// MonitorMetric takes the desktop's mutex, so the two locks are never held together.
int GetSystemMetrics(int index) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_metrics.find(index);
    if (it != g_metrics.end()) return it->second;
  }
  if (auto value = MonitorMetric(index)) return *value;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto fallback = Defaults().find(index);
  return fallback == Defaults().end() ? 0 : fallback->second;
}

BOOL ProcessIdToSessionId(DWORD process_id, DWORD* session_id) {
  if (!session_id) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  // Any non-zero process id gets the same session. Process id 0 is reported as
  // ERROR_INVALID_PARAMETER even when no session is set.
  if (!g_session || process_id == 0) {
    SetLastError(process_id == 0 ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  *session_id = *g_session;
  return TRUE;
}

HDC GetDC(HWND window) {
  if (window && !IsWindow(window)) return nullptr;
  std::lock_guard<std::mutex> lock(g_mutex);
  ++g_open_dcs;
  // The handle depends only on the open count: the first is 0x01010000 + 0x10 = 0x01010010. After
  // a release, the next GetDC returns the same value again.
  return reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0x01010000 + 0x10 * g_open_dcs));
}

int ReleaseDC(HWND, HDC dc) {
  if (!dc) return 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  // Any non-null handle closes one context while any are open; with none open, the call returns 0.
  if (g_open_dcs == 0) return 0;
  --g_open_dcs;
  return 1;
}

int GetDeviceCaps(HDC dc, int index) {
  if (!dc) return 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  return index == LOGPIXELSX || index == LOGPIXELSY ? g_dpi : 0;
}

namespace win_sim {

void SetSystemMetric(int index, int value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_metrics[index] = value;
}

void SetSessionId(std::optional<DWORD> session_id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_session = session_id;
}

void SetScreenDpi(int dpi) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_dpi = dpi;
}

int OutstandingDeviceContexts() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_open_dcs;
}

namespace internal {
void ResetSystemInfo() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_metrics.clear();
  g_session = 1;
  g_dpi = 96;
  g_open_dcs = 0;
}
}  // namespace internal

}  // namespace win_sim
