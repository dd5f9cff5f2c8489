// Controls of the simulated desktop's mouse, cursor, touch and input settings, for tests.
#pragma once

#include <optional>
#include <vector>

#include "platform/win/windows.h"

namespace win_sim {

// The window that has the mouse capture, or null.
HWND CaptureWindow();
// The window that asked (TrackMouseEvent) to hear when the mouse leaves it, or null.
HWND MouseTrackingWindow();
// The cursor SetCursor made current.
HCURSOR CurrentCursor();

// What GetMessageTime and GetMessageExtraInfo answer from now on (as for the input message being
// handled). Without it the time is the virtual clock's and the extra information 0.
void SetMessageInfo(LONG time, LPARAM extra_info);
void SetDoubleClickTime(UINT milliseconds);  // 500 after a reset
// Lines a wheel notch scrolls (3 after a reset); WHEEL_PAGESCROLL for a page.
void SetWheelScrollLines(UINT lines);
// What VkKeyScanExW answers for the character on the current layout (the default layout maps
// letters and digits to their keys, capitals with Shift, and nothing else).
void SetKeyScan(WCHAR character, SHORT scan);

// A touch-input handle holding the inputs, for a WM_TOUCH message; freed by
// CloseTouchInputHandle.
HTOUCHINPUT MakeTouchInput(const std::vector<TOUCHINPUT>& inputs);
int OpenTouchInputs();
// Windows that RegisterTouchWindow made touch windows.
bool IsTouchWindow(HWND window);

// Invalidated client areas, in order: the window and whether the background is to be erased.
struct Invalidation {
  HWND hwnd;
  bool erase;
};
std::vector<Invalidation> Invalidations();

}  // namespace win_sim
