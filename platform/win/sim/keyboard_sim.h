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
  bool timed_out;  // a hook did not answer in time: it was removed and the event went on
  HWND delivered_to;  // the window whose queue got the key message (nullptr: none)
  bool secure_attention;  // Ctrl+Alt+Delete: taken by the system, seen by no hook or program
};

// One key event through the hook chain (newest hook first), then, unless swallowed, into the key
// state and to the focus window (or the active window) as a key message. Generic VK_SHIFT,
// VK_CONTROL and VK_MENU stand for the left keys.
//
// As on Windows:
// - Hooks installed by another thread run on that thread when it takes messages. A hook that
//   does not answer within the timeout (1,000 ms, or the "LowLevelHooksTimeout" DWORD under
//   HKEY_CURRENT_USER\Control Panel\Desktop when set and smaller) is removed without notice and
//   the event goes to the next hook. The time is the desktop's virtual clock from the event to
//   the answer (a hook that calls Sleep or AdvanceClock takes that long; a thread inside
//   win_sim::BusyFor makes the key wait for it on that clock). While the clock follows real time,
//   a thread that takes no messages is given up on once the timeout has passed in real time;
//   otherwise after a real-time safety net far above the timeout.
// - A thread's hooks are removed when the thread ends.
// - SendInput from inside a hook queues its events behind the event being handled: they pass
//   the hooks (as injected) after it, before the call that typed it returns.
// - A Delete key-down (not injected) while a Ctrl and an Alt key are physically held is the
//   secure attention sequence: no hook and no window sees it, and it changes no key state.
// - On a layout with AltGr, the right Alt's down and up each come after a synthetic left Ctrl
//   with scan code 0x21D, going the same way.
KeyRecord KeyDown(int vk, bool injected = false);
KeyRecord KeyUp(int vk, bool injected = false);
// Down and up.
std::vector<KeyRecord> TapKey(int vk);
// Every key down in order, then every key up in reverse order (Alt+Tab: {VK_MENU, VK_TAB}).
std::vector<KeyRecord> TypeChord(const std::vector<int>& keys);

// Layouts with AltGr (German, French...) send the right Alt as AltGr. Off after a reset (US).
void SetKeyboardLayoutHasAltGr(bool has_altgr);

// Every key event since the reset, and the ones that reached the programs (no hook swallowed
// them and the system did not take them).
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
