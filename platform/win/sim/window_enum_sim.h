// Controls of windows of other processes beyond windows_sim.h, for tests: child windows and the
// window manager's cloaking.
#pragma once

#include "platform/win/sim/windows_sim.h"
#include "platform/win/windef.h"

namespace win_sim {

// A child window (WS_CHILD) of `parent`, in `window.rect` (screen coordinates), of the process
// `window.process_id`; made without messages, like every foreign window.
HWND CreateForeignChildWindow(HWND parent, const ForeignWindow& window);

// The value DwmGetWindowAttribute(DWMWA_CLOAKED) gives for the window (0: not cloaked).
void SetWindowCloaked(HWND hwnd, DWORD cloak_reason);
// DwmGetWindowAttribute fails with `hresult` from now on (S_OK restores it).
void FailDwmGetWindowAttribute(HRESULT hresult);

}  // namespace win_sim
