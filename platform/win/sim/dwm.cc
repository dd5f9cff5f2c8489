// The Desktop Window Manager's cloaked state of windows.
#include <map>
#include <mutex>

#include "platform/win/dwmapi.h"
#include "platform/win/sim/process_table_internal.h"
#include "platform/win/sim/window_enum_sim.h"
#include "platform/win/winerror.h"
#include "platform/win/winuser.h"

namespace {

constexpr HRESULT kEHandle = static_cast<HRESULT>(0x80070006u);  // the window does not exist

// The mutex guards both g_cloaked and g_failure, and every function here takes it before touching
// either.
std::mutex g_mutex;
// Holds the cloak reason per window as SetWindowCloaked stored it. A window with no entry reads as
// 0, and entries go away only in ResetDwm.
std::map<HWND, DWORD> g_cloaked;
// A failing HRESULT stored here is returned by each later query on an existing window until
// ResetDwm restores S_OK.
HRESULT g_failure = S_OK;

}  // namespace

// The checks run in a fixed order: null value, attribute, size, window existence, then the
// injected failure. A bad argument is therefore reported even while a failure is injected.
HRESULT DwmGetWindowAttribute(HWND window, DWORD attribute, PVOID value, DWORD size) {
  if (!value) return E_POINTER;
  if (attribute != DWMWA_CLOAKED) return E_INVALIDARG;
  if (size != sizeof(DWORD)) return E_INVALIDARG;
  if (!IsWindow(window)) return kEHandle;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (FAILED(g_failure)) return g_failure;
  auto it = g_cloaked.find(window);
  *static_cast<DWORD*>(value) = it == g_cloaked.end() ? 0 : it->second;
  return S_OK;
}

namespace win_sim::internal {

void ResetDwm() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_cloaked.clear();
  g_failure = S_OK;
}

}  // namespace win_sim::internal

namespace win_sim {

void SetWindowCloaked(HWND hwnd, DWORD cloak_reason) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_cloaked[hwnd] = cloak_reason;
}

void FailDwmGetWindowAttribute(HRESULT hresult) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_failure = hresult;
}

}  // namespace win_sim
