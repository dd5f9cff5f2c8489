// Mouse, touch and input-method messages, mouse capture and tracking, the cursor, and the
// system's input settings.
#pragma once

#include "platform/win/windef.h"
#include "platform/win/winuser_keyboard.h"

// Mouse messages. Their LPARAM holds the client position (signed low and high words), their
// WPARAM the MK_* keys; WM_MOUSEWHEEL has screen coordinates and the delta in WPARAM's high word.
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSELAST = 0x020E;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_TOUCH = 0x0240;
constexpr int WHEEL_DELTA = 120;

constexpr int GET_X_LPARAM(LPARAM lparam) { return static_cast<short>(LOWORD(lparam)); }
constexpr int GET_Y_LPARAM(LPARAM lparam) { return static_cast<short>(HIWORD(lparam)); }
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM wparam) { return static_cast<short>(HIWORD(wparam)); }

// Input-method messages.
constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
constexpr UINT WM_IME_COMPOSITION = 0x010F;
constexpr UINT WM_IME_SETCONTEXT = 0x0281;
constexpr LPARAM ISC_SHOWUICOMPOSITIONWINDOW = static_cast<LPARAM>(0x80000000u);

// Mouse capture: the window gets the mouse messages wherever the mouse is. The window losing the
// capture gets WM_CAPTURECHANGED (LPARAM: the window gaining it).
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// WM_MOUSELEAVE once the mouse leaves the window.
constexpr DWORD TME_LEAVE = 0x00000002;
struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
using LPTRACKMOUSEEVENT = TRACKMOUSEEVENT*;
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT event);

// Of the message last retrieved by the calling thread: its time (milliseconds of the message
// clock) and the extra information the input's source attached.
LONG GetMessageTime();
LPARAM GetMessageExtraInfo();
// Milliseconds within which a second click counts as a double click.
UINT GetDoubleClickTime();
// The rectangle around the first click inside which a second click counts (GetSystemMetrics).
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;

// The visible window at the screen point (the deepest child), or null.
HWND WindowFromPoint(POINT point);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);

// The cursor shown now; the previous one is returned.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Class data: GCLP_HCURSOR is the class's cursor.
constexpr int GCLP_HCURSOR = -12;
ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value);
ULONG_PTR GetClassLongPtrW(HWND window, int index);

// System settings.
constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
// A wheel notch scrolls one page.
constexpr UINT WHEEL_PAGESCROLL = 0xFFFFFFFFu;
BOOL SystemParametersInfoW(UINT action, UINT param, PVOID value, UINT win_ini);

// Keyboard layouts: VkKeyScanExW gives the virtual key in the low byte and the shift state in
// the high byte (1 Shift, 2 Ctrl, 4 Alt), -1 when the layout has no key for the character.
ORVEL_DECLARE_HANDLE(HKL);
HKL GetKeyboardLayout(DWORD thread_id);
SHORT VkKeyScanExW(WCHAR character, HKL layout);

// Touch input (WM_TOUCH: WPARAM's low word the number of inputs, LPARAM the input handle).
ORVEL_DECLARE_HANDLE(HTOUCHINPUT);
constexpr DWORD TOUCHEVENTF_MOVE = 0x0001;
constexpr DWORD TOUCHEVENTF_DOWN = 0x0002;
constexpr DWORD TOUCHEVENTF_UP = 0x0004;
struct TOUCHINPUT {
  LONG x;  // hundredths of a pixel, screen coordinates
  LONG y;
  HANDLE hSource;
  DWORD dwID;
  DWORD dwFlags;
  DWORD dwMask;
  DWORD dwTime;
  ULONG_PTR dwExtraInfo;
  DWORD cxContact;
  DWORD cyContact;
};
using PTOUCHINPUT = TOUCHINPUT*;
BOOL RegisterTouchWindow(HWND window, ULONG flags);
BOOL GetTouchInputInfo(HTOUCHINPUT input, UINT count, PTOUCHINPUT inputs, int size);
BOOL CloseTouchInputHandle(HTOUCHINPUT input);
