// The keyboard filter's decision for one low-level key event: a plain function of the event, the
// keys held before it, the five keyboard permissions and the mode. It keeps the filter's own key
// state between events and writes its steps to the log at INFO. It allocates nothing.
#pragma once

#include <cstdint>

namespace orvel_key_rules {

// Virtual-key codes the rules look at.
inline constexpr uint32_t kVkTab = 0x09;
inline constexpr uint32_t kVkControl = 0x11;
inline constexpr uint32_t kVkMenu = 0x12;
inline constexpr uint32_t kVkEscape = 0x1B;
inline constexpr uint32_t kVkSpace = 0x20;
inline constexpr uint32_t kVkSnapshot = 0x2C;
inline constexpr uint32_t kVkDelete = 0x2E;
inline constexpr uint32_t kVkB = 0x42;
inline constexpr uint32_t kVkF = 0x46;
inline constexpr uint32_t kVkO = 0x4F;
inline constexpr uint32_t kVkP = 0x50;
inline constexpr uint32_t kVkLWin = 0x5B;
inline constexpr uint32_t kVkRWin = 0x5C;
inline constexpr uint32_t kVkSleep = 0x5F;
inline constexpr uint32_t kVkNumpad0 = 0x60;
inline constexpr uint32_t kVkNumpad9 = 0x69;
inline constexpr uint32_t kVkF1 = 0x70;
inline constexpr uint32_t kVkF4 = 0x73;
inline constexpr uint32_t kVkF8 = 0x77;
inline constexpr uint32_t kVkF24 = 0x87;
inline constexpr uint32_t kVkLControl = 0xA2;
inline constexpr uint32_t kVkRControl = 0xA3;
inline constexpr uint32_t kVkLMenu = 0xA4;
inline constexpr uint32_t kVkRMenu = 0xA5;
inline constexpr uint32_t kVkBrowserBack = 0xA6;
inline constexpr uint32_t kVkBrowserHome = 0xAC;
inline constexpr uint32_t kVkVolumeMute = 0xAD;
inline constexpr uint32_t kVkMediaPlayPause = 0xB3;
inline constexpr uint32_t kVkLaunchMail = 0xB4;
inline constexpr uint32_t kVkLaunchApp2 = 0xB7;
// An unassigned key that no program acts on: sent between a Windows key's press and release, it
// keeps the shell from taking the release for a tap that opens the Start menu.
inline constexpr uint32_t kVkMaskKey = 0xE8;

// Keys that Windows hands to the shell to open a browser, mail, media player, Explorer or the
// calculator, or to put the machine to sleep: swallowed in strict mode. The volume and media keys
// between them pass (listening items need the volume).
struct KeyRange {
  uint32_t first;
  uint32_t last;
};
inline constexpr KeyRange kLaunchKeys[] = {
    {kVkSleep, kVkSleep},
    {kVkBrowserBack, kVkBrowserHome},  // Back, Forward, Refresh, Stop, Search, Favorites, Home
    {kVkLaunchMail, kVkLaunchApp2},    // Mail, Media Select, App 1 (Explorer), App 2 (Calculator)
};
static_assert(
    [] {
      for (const KeyRange& range : kLaunchKeys)
        if (range.first <= kVkMediaPlayPause && range.last >= kVkVolumeMute) return false;
      return true;
    }(),
    "the volume and media keys stay outside the launch keys");

// The scan code of the left Ctrl that Windows sends before the right Alt on layouts with AltGr.
inline constexpr uint32_t kAltGrCtrlScanCode = 0x21D;

// The hook record's flag "Alt was down when the key arrived" (LLKHF_ALTDOWN).
inline constexpr uint32_t kAltDownFlag = 0x20;

// One key-down or key-up as the low-level hook sees it.
struct KeyEvent {
  uint32_t vk_code = 0;
  uint32_t scan_code = 0;  // the hook record's scan code
  uint32_t flags = 0;      // the hook record's flags
  bool key_down = true;    // WM_KEYDOWN or WM_SYSKEYDOWN; false for WM_KEYUP or WM_SYSKEYUP
  bool ctrl_held = false;  // high bit of the asynchronous state of VK_CONTROL before this event
  bool right_ctrl_held = false;  // the same for VK_RCONTROL
  bool alt_held = false;   // high bit of the asynchronous state of VK_MENU before this event
  // The system holds this key: the asynchronous state of its own code before this event, that is
  // its last press went through and its release has not come.
  bool key_held = false;
  // The system holds a Windows key: the asynchronous state of VK_LWIN or VK_RWIN.
  bool win_held = false;
};

// The five keyboard permissions of the configuration.
enum class KeyPermission {
  kAllowFunctionKeys,  // "AllowFunctionKeys"
  kAllowPrintScreen,   // "AllowPrintScreen"
  kAllowAltKeys,       // "AllowAltKeys" (only logged: the Alt keys always pass)
  kAllowMenuKeys,      // "AllowMenuKeys"
  kAllowAltTab,        // "AllowAltTab"
};

// Where the rules read the permissions and the mode. A rule reads only what it needs, when it
// needs it, so most keys read nothing.
class KeyPolicy {
 public:
  virtual bool Permission(KeyPermission permission) const = 0;
  // The permissive-mode flag.
  virtual bool Permissive() const = 0;

 protected:
  ~KeyPolicy() = default;
};

// A policy of fixed values.
struct FixedKeyPolicy final : KeyPolicy {
  bool allow_function_keys = false;
  bool allow_print_screen = false;
  bool allow_alt_keys = false;
  bool allow_menu_keys = false;
  bool allow_alt_tab = false;
  bool permissive = false;

  bool Permission(KeyPermission permission) const override;
  bool Permissive() const override { return permissive; }
};

// What the filter remembers between events.
struct KeyState {
  // Each Windows key on its own: releasing one leaves the other held.
  bool left_win_down = false;
  bool right_win_down = false;
  bool alt_alone = false;  // Alt went down with no other key since: a following Space is eaten
  bool alt_chord = false;  // a key arrived with Alt held since the last Alt key-down
  // The left Ctrl went down as AltGr's synthetic key, and as a real key: Ctrl held is a real Ctrl
  // unless only AltGr holds it.
  bool altgr_ctrl_down = false;
  bool real_left_ctrl_down = false;
  // The filter sent this Windows key's release itself, behind the mask key: it passes on arrival.
  bool left_win_release_sent = false;
  bool right_win_release_sent = false;

  bool WinKeyDown() const { return left_win_down || right_win_down; }
};

struct KeyDecision {
  bool swallow = false;            // the key stops here; otherwise it goes to the next hook
  bool close_all_windows = false;  // Alt+F4: every window is to be closed, forced
  // With swallow: the release of a Windows key that the system holds but that may not act now.
  // The filter sends the mask key's press and release and then this key's release in its place,
  // so that the system lets the key go without opening the Start menu.
  bool release_behind_mask = false;
};

// Updates `state` for the event, then applies the rules in order; the first that blocks logs its
// line and decides. Runs for key-down and key-up alike, but the release of a key that the system
// holds always reaches it: a swallowed release would leave the key held for every later key (a
// Windows key pressed in permissive mode and released in strict mode). A Windows key's release
// that the rules would swallow is sent behind the mask key; the mask key always passes.
KeyDecision DecideKeyEvent(const KeyEvent& event, const KeyPolicy& policy, KeyState& state);

// The rules in the order DecideKeyEvent runs them, each true when the key passes it, except
// IsCtrlAltDelPressed, which is true for the combination that it blocks.
bool AllowFunctionKeyStrokes(const KeyEvent& event, const KeyPolicy& policy, bool& close_all);
bool PrintScreenKeyPressed(const KeyEvent& event, const KeyPolicy& policy);
bool AltKeyPressed(const KeyEvent& event, const KeyPolicy& policy);
bool AllowPermissiveWinKeyStrokes(const KeyEvent& event, const KeyPolicy& policy,
                                  const KeyState& state);
bool MenuKeyPressed(const KeyEvent& event, const KeyPolicy& policy);
// In strict mode no key combines with a Windows key that the system holds (one pressed in
// permissive mode), unless the menu keys are allowed.
bool AllowHeldWinKeyStrokes(const KeyEvent& event, const KeyPolicy& policy);
bool AllowLaunchKeyStrokes(const KeyEvent& event, const KeyPolicy& policy);
bool AllowMiscKeyStrokes(const KeyEvent& event, const KeyPolicy& policy, KeyState& state);
bool IsCtrlAltDelPressed(const KeyEvent& event);

bool IsAltKey(uint32_t vk_code);
bool IsWinKey(uint32_t vk_code);
bool IsLaunchKey(uint32_t vk_code);
// Ctrl is held by a Ctrl key, not only by AltGr's synthetic left Ctrl.
bool RealCtrlHeld(const KeyEvent& event, const KeyState& state);

}  // namespace orvel_key_rules
