// Per-monitor DPI: the process's awareness and the per-window functions of user32.dll. Every
// monitor has the screen's DPI (win_sim::SetScreenDpi).
#include <mutex>
#include <set>

#include "platform/win/sim/desktop.h"
#include "platform/win/sim/dialogs_sim.h"
#include "platform/win/sim/sim_internal.h"

using namespace win_sim::internal;

namespace {

std::mutex g_mutex;
PROCESS_DPI_AWARENESS g_awareness = PROCESS_DPI_UNAWARE;
std::set<HWND> g_non_client_scaling;
std::set<HWND> g_child_dpi_message;

// Takes the desktop mutex itself, so callers must not already hold it.
bool IsCreating(HWND hwnd) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  return window && window->life == Lifecycle::kCreating;
}

}  // namespace

HRESULT GetProcessDpiAwareness(HANDLE process, PROCESS_DPI_AWARENESS* value) {
  // A null process handle means the current process; any other process is rejected.
  if (!value || (process && process != GetCurrentProcess())) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(g_mutex);
  *value = g_awareness;
  return S_OK;
}

UINT GetDpiForWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return 0;
  // The value is read from a device context of the window, which is released before returning; an
  // invalid window gives 0.
  HDC dc = GetDC(hwnd);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(hwnd, dc);
  return static_cast<UINT>(dpi);
}

BOOL EnableNonClientDpiScaling(HWND hwnd) {
  // Documented to work only from WM_NCCREATE of a top-level window of a per-monitor aware process.
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_awareness != PROCESS_PER_MONITOR_DPI_AWARE) {
      SetLastError(ERROR_INVALID_OPERATION);
      return FALSE;
    }
  }
  // g_mutex is released before IsCreating takes the desktop mutex, so the two are never held
  // together. A per-monitor aware process calling this while a top-level window is being created
  // succeeds; the same call on a child window, or after creation has finished, fails.
  if (!IsCreating(hwnd) || GetParent(hwnd)) {
    SetLastError(ERROR_INVALID_OPERATION);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  // Entries stay after the window is destroyed, until ResetDpi clears them.
  g_non_client_scaling.insert(hwnd);
  return TRUE;
}

// Unlike EnableNonClientDpiScaling, this ignores the process's awareness and the window's
// lifecycle. Disabling a window that was never enabled still succeeds.
BOOL EnableChildWindowDpiMessage(HWND hwnd, BOOL enable) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  if (enable) {
    g_child_dpi_message.insert(hwnd);
  } else {
    g_child_dpi_message.erase(hwnd);
  }
  return TRUE;
}

namespace win_sim {

void SetProcessDpiAwareness(PROCESS_DPI_AWARENESS awareness) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_awareness = awareness;
}

bool NonClientDpiScalingEnabled(HWND window) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_non_client_scaling.count(window) > 0;
}

bool ChildWindowDpiMessageEnabled(HWND window) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_child_dpi_message.count(window) > 0;
}

namespace internal {
void ResetDpi() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_awareness = PROCESS_DPI_UNAWARE;
  g_non_client_scaling.clear();
  g_child_dpi_message.clear();
}
}  // namespace internal

}  // namespace win_sim
