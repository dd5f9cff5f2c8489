// A key sequence for the keyboard benchmarks: letters with system combinations mixed in.
#pragma once

#include <iterator>
#include <vector>

#include "lockdown/orvel_key_rules.h"

namespace orvel_bench {

namespace kr = orvel_key_rules;

inline kr::KeyEvent Event(uint32_t vk, bool down, bool ctrl = false, bool alt = false,
                          uint32_t scan_code = 0) {
  kr::KeyEvent event;
  event.vk_code = vk;
  event.scan_code = scan_code;
  event.key_down = down;
  event.ctrl_held = ctrl;
  event.alt_held = alt;
  if (alt) event.flags = kr::kAltDownFlag;
  return event;
}

// Typing with some system combinations mixed in: letters, Space, Alt tapped, Alt+Tab, Win+E,
// Ctrl+Alt+Delete, Alt+F4, function keys, Print Screen, a launch key, the volume, AltGr+Q and a
// Windows key held by the system.
inline std::vector<kr::KeyEvent> MixedTyping() {
  std::vector<kr::KeyEvent> events;
  for (uint32_t vk = 0x41; vk <= 0x5A; ++vk) {
    events.push_back(Event(vk, true));
    events.push_back(Event(vk, false));
  }
  const kr::KeyEvent combos[] = {
      Event(kr::kVkSpace, true),
      Event(kr::kVkSpace, false),
      Event(kr::kVkLMenu, true),
      Event(kr::kVkLMenu, false, false, true),
      Event(kr::kVkSpace, true),
      Event(kr::kVkSpace, false),
      Event(kr::kVkLMenu, true),
      Event(kr::kVkTab, true, false, true),
      Event(kr::kVkTab, false, false, true),
      Event(kr::kVkLMenu, false, false, true),
      Event(kr::kVkLWin, true),
      Event(0x45, true),
      Event(0x45, false),
      Event(kr::kVkLWin, false),
      Event(kr::kVkLControl, true),
      Event(kr::kVkLMenu, true, true),
      Event(kr::kVkDelete, true, true, true),
      Event(kr::kVkDelete, false, true, true),
      Event(kr::kVkLMenu, false, true, true),
      Event(kr::kVkLControl, false, true),
      Event(kr::kVkF4, true, false, true),
      Event(kr::kVkF4, false, false, true),
      Event(0x74, true),
      Event(0x74, false),
      Event(kr::kVkSnapshot, true),
      Event(kr::kVkSnapshot, false),
      Event(kr::kVkLaunchApp2, true),
      Event(kr::kVkLaunchApp2, false),
      Event(kr::kVkVolumeMute + 2, true),  // volume up
      Event(kr::kVkVolumeMute + 2, false),
      Event(kr::kVkLControl, true, false, false, kr::kAltGrCtrlScanCode),
      Event(kr::kVkRMenu, true, true),
      Event(0x51, true, true, true),
      Event(0x51, false, true, true),
      Event(kr::kVkLControl, false, true, true, kr::kAltGrCtrlScanCode),
      Event(kr::kVkRMenu, false, false, true),
  };
  events.insert(events.end(), std::begin(combos), std::end(combos));
  // A Windows key the system holds (pressed in permissive mode): D with it, then its release.
  kr::KeyEvent held_win_d = Event(0x44, true);
  held_win_d.win_held = true;
  kr::KeyEvent win_release = Event(kr::kVkLWin, false);
  win_release.win_held = true;
  win_release.key_held = true;
  events.push_back(held_win_d);
  events.push_back(win_release);
  return events;
}

}  // namespace orvel_bench
