// Small Windows helpers shared by the shell, the lockdown monitors and the page bridge; the text
// helpers are in common/text_util.h (included here for the code that finds them through this header).
#pragma once

#include <cstdint>
#include <string>

#include "common/text_util.h"
#include "platform/win/windows.h"

namespace client {

// --- Windows helpers ---

// The module that contains this code (the application library).
HMODULE GetCodeModuleHandle();

// Stores `ptr` in the window's user data.
void SetWindowUserData(HWND hwnd, void* ptr);

// The pointer stored with SetWindowUserData.
template <typename T>
T GetUserDataPtr(HWND hwnd) {
  return reinterpret_cast<T>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Installs a new window procedure and returns the old one.
WNDPROC ReplaceWindowProc(HWND hwnd, WNDPROC wndproc);

// The library's string resource (at most 99 characters); empty when it is missing.
std::wstring LoadResourceText(UINT id);

// Microseconds of the performance counter.
uint64_t NowMicroseconds();

// True when the key is down now (by the thread's key state).
bool IsVirtualKeyDown(int virtual_key);
// The engine's event flags for a key message (virtual key, message LPARAM) and for a mouse
// message (its WPARAM).
int GetKeyEventFlags(WPARAM virtual_key, LPARAM lparam);
int GetMouseEventFlags(WPARAM wparam);

// Logical pixels per inch of the screen divided by 96; read once.
float GetScreenScaleFactor();

}  // namespace client

// The primary monitor's work area; the virtual screen when the monitor cannot be read. The screen
// manager's free operation, here beside the native root window that places itself with it.
RECT GetPrimaryWorkArea();
