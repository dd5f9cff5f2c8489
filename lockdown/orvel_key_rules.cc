/*
 * Decides one low-level key event. DecideKeyEvent first folds the event into the filter's
 * KeyState, which tracks the Windows keys, AltGr versus a real left Ctrl, and a lone Alt.
 * FirstBlockingRule then runs the rules in a fixed order, and the first that blocks names the log
 * line and swallows the key. Each rule returns early for keys it does not concern. A blocked
 * release of a key the system holds passes, except a Windows key's release, which is swallowed and
 * resent behind the mask key; that resent release passes once.
 */
#include "lockdown/orvel_key_rules.h"

#include <unordered_set>

#include "platform/cef/cef_logging.h"

namespace orvel_key_rules {

namespace {

// The Windows-key combinations allowed in permissive mode: Win+H and Win+U.
const std::unordered_set<uint32_t> PermissiveWinKeySet = {0x48, 0x55};

const char* TrueFalse(bool value) { return value ? "true" : "false"; }

// Inclusive range: F1 is 0x70 and F24 is 0x87, so all 24 function keys count.
bool IsFunctionKey(uint32_t vk_code) { return vk_code >= kVkF1 && vk_code <= kVkF24; }

bool HasAltFlag(const KeyEvent& event) { return (event.flags & kAltDownFlag) != 0; }

// The generic Ctrl code counts as left too, so it is also split by scan code in UpdateKeyState.
bool IsLeftCtrlKey(uint32_t vk_code) { return vk_code == kVkLControl || vk_code == kVkControl; }

// Steps that run before the rules: the Windows-key, Ctrl and Alt state.
void UpdateKeyState(const KeyEvent& event, KeyState& state) {
  if (event.vk_code == kVkLWin) state.left_win_down = event.key_down;
  if (event.vk_code == kVkRWin) state.right_win_down = event.key_down;
  if (IsLeftCtrlKey(event.vk_code)) {
    // AltGr's synthetic Ctrl is told apart only by scan code 0x21D; every other left Ctrl event is
    // a real key.
    if (event.scan_code == kAltGrCtrlScanCode)
      state.altgr_ctrl_down = event.key_down;
    else
      state.real_left_ctrl_down = event.key_down;
  }

  // Example: Alt down sets alt_alone; Alt up with no chord keeps it true, so the next Space is
  // eaten in AllowMiscKeyStrokes. Alt down, then Tab carrying the Alt flag (a chord), then Alt up
  // leaves alt_alone false.
  if (event.key_down) {
    if (IsAltKey(event.vk_code)) {
      state.alt_alone = true;
      state.alt_chord = false;
    } else if (HasAltFlag(event)) {
      state.alt_chord = true;
      state.alt_alone = false;
    } else if (event.vk_code != kVkSpace) {
      state.alt_alone = false;
      state.alt_chord = false;
    }
  } else if (IsAltKey(event.vk_code)) {
    state.alt_alone = !state.alt_chord;
    state.alt_chord = false;
  }
}

}  // namespace

bool FixedKeyPolicy::Permission(KeyPermission permission) const {
  switch (permission) {
    case KeyPermission::kAllowFunctionKeys:
      return allow_function_keys;
    case KeyPermission::kAllowPrintScreen:
      return allow_print_screen;
    case KeyPermission::kAllowAltKeys:
      return allow_alt_keys;
    case KeyPermission::kAllowMenuKeys:
      return allow_menu_keys;
    case KeyPermission::kAllowAltTab:
      return allow_alt_tab;
  }
  // Reached only for a value outside the five enumerators; such a permission is refused.
  return false;
}

bool IsAltKey(uint32_t vk_code) {
  return vk_code == kVkMenu || vk_code == kVkLMenu || vk_code == kVkRMenu;
}

bool IsWinKey(uint32_t vk_code) { return vk_code == kVkLWin || vk_code == kVkRWin; }

bool IsLaunchKey(uint32_t vk_code) {
  for (const KeyRange& range : kLaunchKeys)
    if (vk_code >= range.first && vk_code <= range.last) return true;
  return false;
}

bool RealCtrlHeld(const KeyEvent& event, const KeyState& state) {
  // Example: an AltGr character has ctrl_held true, right_ctrl_held false, altgr_ctrl_down true
  // and real_left_ctrl_down false, so this returns false.
  if (!event.ctrl_held) return false;
  // A left Ctrl seen only as AltGr's is no Ctrl key; one that went down before the hook saw it
  // counts as real.
  return event.right_ctrl_held || state.real_left_ctrl_down || !state.altgr_ctrl_down;
}

bool AllowFunctionKeyStrokes(const KeyEvent& event, const KeyPolicy& policy, bool& close_all) {
  if (!IsFunctionKey(event.vk_code)) return true;
  // F8 passes whatever the permission, before the Alt+F4 test and the permission read.
  if (event.vk_code == kVkF8) {
    LOG(INFO) << "AllowFunctionKeyStrokes: F8 KeyPressed: allow: true";
    return true;
  }
  // Alt+F4 is swallowed, but close_all, the caller's KeyDecision field, is set so the windows get
  // closed by the filter's caller.
  if (event.vk_code == kVkF4 && event.alt_held) {
    LOG(INFO) << "AllowFunctionKeyStrokes: Alt-F4 KeyPressed: allow: [true]";
    close_all = true;
    return false;
  }
  const bool allow = policy.Permission(KeyPermission::kAllowFunctionKeys);
  LOG(INFO) << "AllowFunctionKeyStrokes: FKeyPressed: true, allow: [" << TrueFalse(allow) << "]";
  return allow;
}

bool PrintScreenKeyPressed(const KeyEvent& event, const KeyPolicy& policy) {
  if (event.vk_code != kVkSnapshot) return true;
  const bool allow = policy.Permission(KeyPermission::kAllowPrintScreen);
  LOG(INFO) << "PrintScreenKeyPressed: allow: " << (allow ? 1 : 0);
  return allow;
}

bool AltKeyPressed(const KeyEvent& event, const KeyPolicy& policy) {
  // With Alt held, B, F and O pass at once; Alt with a numpad digit (0x60 to 0x69) is blocked.
  if (event.alt_held) {
    if (event.vk_code == kVkB || event.vk_code == kVkF || event.vk_code == kVkO) {
      LOG(INFO) << "AltKeyPressed: allow Alt-B | Alt-F | Alt-O";
      return true;
    }
    if (event.vk_code >= kVkNumpad0 && event.vk_code <= kVkNumpad9) {
      LOG(INFO) << "AltKeyPressed: skip Alt-NumPad 0 - 9";
      return false;
    }
  }
  // The Alt keys' permission is read only for the log line, so every key passes this rule.
  if (!IsAltKey(event.vk_code)) return true;
  LOG(INFO) << "AltKeyPressed: allow: ["
            << TrueFalse(policy.Permission(KeyPermission::kAllowAltKeys)) << "] --- actual [true]";
  return true;
}

bool AllowPermissiveWinKeyStrokes(const KeyEvent& event, const KeyPolicy& policy,
                                  const KeyState& state) {
  const bool win_key = IsWinKey(event.vk_code);
  // Reads the filter's own Windows-key state, already updated for this event.
  if (!win_key && !state.WinKeyDown()) return true;  // checked first: the mode is not needed
  if (!policy.Permissive()) return true;
  if (win_key) {
    LOG(INFO) << "AllowPermissiveWinKeyStrokes: allowing Windows key in permissive mode";
    return true;
  }
  // Example with a Windows key down in permissive mode: H (0x48) passes, R (0x52) is not in the
  // set and is blocked.
  const bool allowed = PermissiveWinKeySet.count(event.vk_code) != 0;
  LOG(INFO) << "AllowPermissiveWinKeyStrokes: Win+" << event.vk_code << " allow: ["
            << TrueFalse(allowed) << "]";
  return allowed;
}

bool MenuKeyPressed(const KeyEvent& event, const KeyPolicy& policy) {
  if (!IsWinKey(event.vk_code)) return true;
  if (policy.Permissive()) {
    LOG(INFO) << "MenuKeyPressed: permissive mode, Windows key handled by whitelist logic";
    return true;
  }
  const bool allow = policy.Permission(KeyPermission::kAllowMenuKeys);
  LOG(INFO) << "MenuKeyPressed: allow: [" << TrueFalse(allow) << "]";
  return allow;
}

bool AllowHeldWinKeyStrokes(const KeyEvent& event, const KeyPolicy& policy) {
  // Reads the system's held state, so a Windows key still held from permissive mode blocks other
  // keys in strict mode.
  if (!event.win_held || IsWinKey(event.vk_code)) return true;  // the mode is not needed
  if (policy.Permissive()) return true;  // the permissive rule decides
  const bool allow = policy.Permission(KeyPermission::kAllowMenuKeys);
  LOG(INFO) << "AllowHeldWinKeyStrokes: Win+" << event.vk_code
            << " with a Windows key held, allow: [" << TrueFalse(allow) << "]";
  return allow;
}

bool AllowLaunchKeyStrokes(const KeyEvent& event, const KeyPolicy& policy) {
  if (!IsLaunchKey(event.vk_code)) return true;
  // No permission governs launch keys; only permissive mode lets them through.
  const bool allow = policy.Permissive();
  LOG(INFO) << "AllowLaunchKeyStrokes: key " << event.vk_code << " allow: [" << TrueFalse(allow)
            << "]";
  return allow;
}

bool AllowMiscKeyStrokes(const KeyEvent& event, const KeyPolicy& policy, KeyState& state) {
  // AltGr holds a synthetic left Ctrl: its characters and its Tab, Esc and Space are Alt's.
  const bool ctrl = RealCtrlHeld(event, state);
  const bool alt = event.alt_held;
  const bool alt_flag = HasAltFlag(event);
  const uint32_t vk = event.vk_code;

  if (vk == kVkEscape) {
    if (ctrl) {
      LOG(INFO) << "AllowMiscKeyStrokes: Skipping Ctrl-Esc";
      return false;
    }
    state.alt_alone = false;
  } else if (vk == kVkSpace) {
    // Space is blocked after Alt in three ways: the Alt flag, Alt held, or a lone Alt tap just
    // before; clearing the flag lets a second Space pass.
    if (alt_flag || alt || state.alt_alone) {
      LOG(INFO) << "AllowMiscKeyStrokes: Skipping Alt-Space";
      state.alt_alone = false;
      return false;
    }
    if (ctrl) {
      LOG(INFO) << "AllowMiscKeyStrokes: Skipping Ctrl-Space";
      return false;
    }
  } else if (!IsAltKey(vk)) {
    state.alt_alone = false;
  }

  // Returns before the Ctrl+Alt test, so Ctrl+Alt+Tab follows the Alt-Tab permission too.
  if (vk == kVkTab && (alt_flag || alt)) {
    if (policy.Permissive()) {
      LOG(INFO) << "AllowMiscKeyStrokes: Permissive mode, allowing Alt-Tab";
      return true;
    }
    const bool allow = policy.Permission(KeyPermission::kAllowAltTab);
    LOG(INFO) << "AllowMiscKeyStrokes: Alt-Tab allow: [" << TrueFalse(allow) << "]";
    return allow;
  }
  // Delete is left out here and is caught by IsCtrlAltDelPressed, which runs next.
  if (ctrl && alt && vk != kVkLControl && vk != kVkRControl && vk != kVkLMenu && vk != kVkRMenu &&
      vk != kVkDelete) {
    LOG(INFO) << "AllowMiscKeyStrokes: Skipping Ctrl-Alt-<Not Delete>";
    return false;
  }
  if (vk == kVkEscape && alt_flag) {
    LOG(INFO) << "AllowMiscKeyStrokes: Skipping Alt-Esc";
    return false;
  }
  // Needs a real Ctrl, so AltGr with P passes.
  if (vk == kVkP && ctrl) {
    LOG(INFO) << "AllowMiscKeyStrokes: Skipping Ctrl-P Print";
    return false;
  }
  return true;
}

bool IsCtrlAltDelPressed(const KeyEvent& event) {
  // Uses ctrl_held rather than RealCtrlHeld, so AltGr with Delete also matches.
  return event.vk_code == kVkDelete && event.ctrl_held && event.alt_held;
}

namespace {

// The line of the first rule that blocks the event, or nullptr when every rule lets it pass.
const char* FirstBlockingRule(const KeyEvent& event, const KeyPolicy& policy, KeyState& state,
                              bool& close_all) {
  // Order matters: Alt+F4 sets close_all before any other rule can block. AllowMiscKeyStrokes runs
  // only when all earlier rules pass, so a key blocked earlier skips its alt_alone updates.
  if (!AllowFunctionKeyStrokes(event, policy, close_all))
    return "LowLevelKeyboardProc: Skipping Function Key ";
  if (!PrintScreenKeyPressed(event, policy)) return "LowLevelKeyboardProc: Skipping Print Screen ";
  if (!AltKeyPressed(event, policy)) return "LowLevelKeyboardProc: Skipping Alt Key ";
  if (!AllowPermissiveWinKeyStrokes(event, policy, state))
    return "LowLevelKeyboardProc: Skipping non-whitelisted Win combo key ";
  if (!MenuKeyPressed(event, policy)) return "LowLevelKeyboardProc: Skipping Menu Key ";
  if (!AllowHeldWinKeyStrokes(event, policy))
    return "LowLevelKeyboardProc: Skipping key with a Windows key held ";
  if (!AllowLaunchKeyStrokes(event, policy)) return "LowLevelKeyboardProc: Skipping Launch Key ";
  if (!AllowMiscKeyStrokes(event, policy, state)) return "AllowMiscKeyStrokes return(1)...";
  if (IsCtrlAltDelPressed(event)) return "IsCtrlAltDelPressed: true";
  return nullptr;
}

// The flag of a Windows key whose release the filter sent, nullptr for any other key.
bool* ReleaseSentFlag(uint32_t vk_code, KeyState& state) {
  if (vk_code == kVkLWin) return &state.left_win_release_sent;
  if (vk_code == kVkRWin) return &state.right_win_release_sent;
  return nullptr;
}

}  // namespace

KeyDecision DecideKeyEvent(const KeyEvent& event, const KeyPolicy& policy, KeyState& state) {
  KeyDecision decision;
  // Returns before the state update, so the mask key never touches KeyState or meets a rule.
  if (event.vk_code == kVkMaskKey) return decision;  // no program acts on it, whoever sent it
  UpdateKeyState(event, state);
  // Example: Left Win pressed in permissive mode and released in strict mode with the menu keys
  // refused. The release is blocked while key_held is true, so it is swallowed, the flag is set
  // and the release is resent behind the mask key. That copy arrives here, clears the flag and
  // passes.
  bool* release_sent = ReleaseSentFlag(event.vk_code, state);
  if (release_sent && *release_sent && !event.key_down) {  // the release the filter sent
    *release_sent = false;
    return decision;
  }

  const char* blocked = FirstBlockingRule(event, policy, state, decision.close_all_windows);
  // A blocked key-down never reached the system, so its release has key_held false and stays
  // swallowed.
  if (blocked && !event.key_down && event.key_held) {
    if (release_sent) {
      LOG(INFO) << "LowLevelKeyboardProc: sending the release of Windows key " << event.vk_code
                << " behind the mask key: the system has its press";
      *release_sent = true;
      decision.swallow = true;
      decision.release_behind_mask = true;
      return decision;
    }
    LOG(INFO) << "LowLevelKeyboardProc: passing the release of key " << event.vk_code
              << ": the system has its press";
    blocked = nullptr;
  }
  if (blocked) {
    LOG(INFO) << blocked;
    decision.swallow = true;
  }
  return decision;
}

}  // namespace orvel_key_rules
