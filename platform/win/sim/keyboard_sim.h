// Controls of the simulated keyboard for tests: type keys, read which got through.
#pragma once

#include <vector>

#include "platform/win/windef.h"

namespace win_sim {

struct KeyRecord {
  DWORD vk;        // as the hooks saw it (left/right-specific for Shift, Ctrl and Alt)
  bool up;
  UINT message;    // WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN or WM_SYSKEYUP
  DWORD flags;     // the KBDLLHOOKSTRUCT flags
  bool swallowed;  // a hook returned non-zero
  bool timed_out;  // a hook's thread did not take the event in time; the event went on
  HWND delivered_to;  // the window whose queue got the key message (nullptr: none)
};

// One key event through the hook chain (newest hook first), then, unless swallowed, into the key
// state and to the focus window (or the active window) as a key message. Generic VK_SHIFT,
// VK_CONTROL and VK_MENU stand for the left keys. Hooks installed by another thread run on that
// thread when it takes messages; an event waits for it at most 2 seconds, as Windows does.
KeyRecord KeyDown(int vk, bool injected = false);
KeyRecord KeyUp(int vk, bool injected = false);
// Down and up.
std::vector<KeyRecord> TapKey(int vk);
// Every key down in order, then every key up in reverse order (Alt+Tab: {VK_MENU, VK_TAB}).
std::vector<KeyRecord> TypeChord(const std::vector<int>& keys);

// Every key event since the reset, and the ones no hook swallowed.
std::vector<KeyRecord> KeyLog();
std::vector<KeyRecord> KeysThrough();
void ClearKeyLog();

// Sets a key's toggle state (Caps Lock, Num Lock, Scroll Lock).
void SetKeyToggled(int vk, bool toggled);

struct HookInfo {
  HHOOK hook;
  int id;
  DWORD thread_id;
  HINSTANCE module;
};
// Installed hooks, newest first.
std::vector<HookInfo> Hooks();
// The next SetWindowsHookEx call fails with this error.
void FailNextHookInstall(DWORD error);

}  // namespace win_sim
