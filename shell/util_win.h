// Small helpers shared by the shell, the lockdown monitors and the page bridge.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/windows.h"

namespace client {

// A copy with the ASCII letters A to Z turned into a to z; every other byte is unchanged.
std::string ToLower(const std::string& text);

// A copy safe inside a single- or double-quoted script string: backslash, double quote, single
// quote, line feed, carriage return and tab become \x5c, \x22, \x27, \x0a, \x0d and \x09.
std::string EscapeForJs(const std::string& text);

// The wide text up to its first NUL in the system's ANSI code page (characters the code page lacks
// become its default character). At most one byte per wide character: a longer ANSI form is cut.
std::string WideToNarrow(const std::wstring& text);

// A copy with every occurrence of `search` replaced, searching on after each inserted
// replacement (so a replacement containing `search` is not replaced again). An empty `search`
// leaves the text unchanged.
std::string ReplaceAll(const std::string& text, const std::string& search,
                       const std::string& replacement);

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
