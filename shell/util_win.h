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

// The end of the program's windows is the program's to decide. Any program on the desktop can send
// or post a window WM_CLOSE, or a WM_DESTROY / WM_NCDESTROY of its own making (Windows never posts
// those two: they come only from DestroyWindow, on the window's thread, inside that call).

// Destroys one of the program's windows on its own thread; the destroy messages it sends, also
// to the windows it owns or parents, are then the window's own (not IsForeignDestroyMessage).
BOOL DestroyOwnWindow(HWND hwnd);

// True, with a WARNING, for a WM_DESTROY or WM_NCDESTROY that no DestroyOwnWindow of this window
// (or of a window owning or parenting it) on this thread sent: sent from another thread or
// posted. Its window procedure acts on nothing and returns 0.
bool IsForeignDestroyMessage(HWND hwnd, UINT message);

// For a window the program keeps for itself until it destroys it with DestroyOwnWindow (cover and
// message windows, the loops' message-only windows, the temporary parent window): true, with a
// WARNING, for a message that would end it otherwise: WM_CLOSE (also what the default procedure
// makes of SC_CLOSE) and a foreign destroy message. Its window procedure returns 0 for it.
bool KeptWindowRefuses(HWND hwnd, UINT message);

// GetMessageW for a loop that ends on a quit mark of its own and never on WM_QUIT: the program
// posts none (a posted WM_QUIT may be refused while the queue is full, and another program can
// post one), so every WM_QUIT came from another program. True for a message to dispatch; false
// for such a WM_QUIT, logged and to be skipped. Either way the caller takes its own work (tasks,
// the engine's requests, its quit mark) before it takes the next message, since another program
// can post WM_QUIT as fast as any other message. Ticks every ForeignMessageLog.
bool GetMessageOrForeignQuit(MSG* msg);

// A random value for a loop's own messages to carry, which another program posting the same
// message cannot guess: a message without it is not the loop's.
WPARAM RandomMessageToken();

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
