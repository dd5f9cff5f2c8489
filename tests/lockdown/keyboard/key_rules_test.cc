/*
 * Checks the keyboard rules in orvel_key_rules by driving KeyTypist, which presses and releases
 * keys against a FixedKeyPolicy and keeps a KeyState between calls. Each test turns the returned
 * KeyDecision into an Outcome and compares it with the expected result for strict and permissive
 * mode. Three table-driven suites cover plain chords in both modes, keys held across a change of
 * mode, and AltGr. Sequence tests check state that carries from one key to the next, and
 * ScopedLogCapture checks the exact log lines. Calls within a test build on each other, so the
 * order of Down and Up matters.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "lockdown/orvel_key_rules.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/log_sink.h"
#include "tests/lockdown/keyboard/key_typist.h"

namespace {

using namespace orvel_key_rules;
using orvel_test::KeyTypist;

// Letter and digit codes equal their uppercase ASCII character, so kVkD, kVkE and kVkH are 68, 69
// and 72 in decimal, the numbers the log lines below print. Codes not defined here come from
// orvel_key_rules through the using-directive.
constexpr uint32_t kVkA = 0x41, kVkC = 0x43, kVkD = 0x44, kVkE = 0x45, kVkH = 0x48, kVkQ = 0x51;
constexpr uint32_t kVkR = 0x52, kVkU = 0x55, kVk7 = 0x37, kVk8 = 0x38;
constexpr uint32_t kVkReturn = 0x0D, kVkF5 = 0x74;

// A value-initialized policy, with permissive left false, is what these tests call strict mode.
FixedKeyPolicy Strict() { return FixedKeyPolicy{}; }
// Only the mode flag changes, so every permission keeps its default and tables can compare the two
// modes directly.
FixedKeyPolicy Permissive() {
  FixedKeyPolicy policy;
  policy.permissive = true;
  return policy;
}

// kSentBehindMask: swallowed, and the filter sends the mask key and the release in its place.
enum Outcome { kPasses, kSwallowed, kSwallowedAndCloses, kSentBehindMask };

// The order of the checks decides overlapping flags. A decision that does not swallow is kPasses
// whatever else it sets. release_behind_mask is checked before close_all_windows, so a decision
// with both set maps to kSentBehindMask.
Outcome OutcomeOf(const KeyDecision& decision) {
  if (!decision.swallow) return kPasses;
  if (decision.release_behind_mask) return kSentBehindMask;
  return decision.close_all_windows ? kSwallowedAndCloses : kSwallowed;
}

// One row covers both modes. mods are pressed in order before key and stay held while key goes
// down and up. The same expected outcome applies to the key-down and the key-up.
struct ChordCase {
  const char* name;
  std::vector<uint32_t> mods;
  uint32_t key;
  Outcome strict;
  Outcome permissive;
};

// The policy tables with all five permissions off (the defaults), in both modes.
const ChordCase kDefaultPolicyCases[] = {
    {"F1", {}, kVkF1, kSwallowed, kSwallowed},
    {"F5", {}, kVkF5, kSwallowed, kSwallowed},
    {"F24", {}, kVkF24, kSwallowed, kSwallowed},
    {"F8", {}, kVkF8, kPasses, kPasses},
    {"F4 alone", {}, kVkF4, kSwallowed, kSwallowed},
    {"Alt+F4", {kVkLMenu}, kVkF4, kSwallowedAndCloses, kSwallowedAndCloses},
    {"PrintScreen", {}, kVkSnapshot, kSwallowed, kSwallowed},
    {"Alt+NumPad0", {kVkLMenu}, kVkNumpad0, kSwallowed, kSwallowed},
    {"Alt+NumPad9", {kVkRMenu}, kVkNumpad9, kSwallowed, kSwallowed},
    {"NumPad5 alone", {}, 0x65, kPasses, kPasses},
    {"Alt+B", {kVkLMenu}, kVkB, kPasses, kPasses},
    {"Alt+F", {kVkLMenu}, kVkF, kPasses, kPasses},
    {"Alt+O", {kVkRMenu}, kVkO, kPasses, kPasses},
    {"Alt+A", {kVkLMenu}, kVkA, kPasses, kPasses},
    {"left Alt", {}, kVkLMenu, kPasses, kPasses},
    {"right Alt", {}, kVkRMenu, kPasses, kPasses},
    {"left Win", {}, kVkLWin, kSwallowed, kPasses},
    {"right Win", {}, kVkRWin, kSwallowed, kPasses},
    {"Win+H", {kVkLWin}, kVkH, kPasses, kPasses},
    {"Win+U", {kVkRWin}, kVkU, kPasses, kPasses},
    {"Win+E", {kVkLWin}, kVkE, kPasses, kSwallowed},
    {"Win+Tab", {kVkLWin}, kVkTab, kPasses, kSwallowed},
    {"Alt+Tab", {kVkLMenu}, kVkTab, kSwallowed, kPasses},
    {"Alt+Space", {kVkLMenu}, kVkSpace, kSwallowed, kSwallowed},
    {"Alt+Esc", {kVkLMenu}, kVkEscape, kSwallowed, kSwallowed},
    {"Ctrl+Esc", {kVkLControl}, kVkEscape, kSwallowed, kSwallowed},
    {"Ctrl+Space", {kVkRControl}, kVkSpace, kSwallowed, kSwallowed},
    {"Ctrl+P", {kVkLControl}, kVkP, kSwallowed, kSwallowed},
    {"Ctrl+Alt+A", {kVkLControl, kVkLMenu}, kVkA, kSwallowed, kSwallowed},
    {"Ctrl+Alt+Esc", {kVkLControl, kVkLMenu}, kVkEscape, kSwallowed, kSwallowed},
    {"Ctrl+Alt+Tab", {kVkLControl, kVkLMenu}, kVkTab, kSwallowed, kPasses},
    {"Ctrl+Alt+Delete", {kVkLControl, kVkLMenu}, kVkDelete, kSwallowed, kSwallowed},
    {"Ctrl then right Alt", {kVkLControl}, kVkRMenu, kPasses, kPasses},
    {"A", {}, kVkA, kPasses, kPasses},
    {"Space", {}, kVkSpace, kPasses, kPasses},
    {"Tab", {}, kVkTab, kPasses, kPasses},
    {"Esc", {}, kVkEscape, kPasses, kPasses},
    {"Enter", {}, kVkReturn, kPasses, kPasses},
    {"Delete", {}, kVkDelete, kPasses, kPasses},
    {"Ctrl+C", {kVkLControl}, kVkC, kPasses, kPasses},
    {"Ctrl+right Alt+Q", {kVkLControl, kVkRMenu}, kVkQ, kSwallowed, kSwallowed},
    {"Right Ctrl+left Alt+Q", {kVkRControl, kVkLMenu}, kVkQ, kSwallowed, kSwallowed},
    // Keys the shell acts on: a browser, mail, the media player, Explorer, the calculator, sleep.
    {"Sleep", {}, 0x5F, kSwallowed, kPasses},
    {"Browser Back", {}, 0xA6, kSwallowed, kPasses},
    {"Browser Forward", {}, 0xA7, kSwallowed, kPasses},
    {"Browser Refresh", {}, 0xA8, kSwallowed, kPasses},
    {"Browser Stop", {}, 0xA9, kSwallowed, kPasses},
    {"Browser Search", {}, 0xAA, kSwallowed, kPasses},
    {"Browser Favorites", {}, 0xAB, kSwallowed, kPasses},
    {"Browser Home", {}, 0xAC, kSwallowed, kPasses},
    {"Launch Mail", {}, 0xB4, kSwallowed, kPasses},
    {"Launch Media Select", {}, 0xB5, kSwallowed, kPasses},
    {"Launch App 1", {}, 0xB6, kSwallowed, kPasses},
    {"Launch App 2", {}, 0xB7, kSwallowed, kPasses},
    {"Ctrl+Launch App 2", {kVkLControl}, 0xB7, kSwallowed, kPasses},
    // Volume and media keys stay usable: listening items need the volume.
    {"Volume Mute", {}, 0xAD, kPasses, kPasses},
    {"Volume Down", {}, 0xAE, kPasses, kPasses},
    {"Volume Up", {}, 0xAF, kPasses, kPasses},
    {"Next Track", {}, 0xB0, kPasses, kPasses},
    {"Previous Track", {}, 0xB1, kPasses, kPasses},
    {"Stop Media", {}, 0xB2, kPasses, kPasses},
    {"Play Pause", {}, 0xB3, kPasses, kPasses},
    {"Apps key", {}, 0x5D, kPasses, kPasses},
};

// The suite is parameterized over kDefaultPolicyCases. Each row becomes its own test, named by the
// generator in the instantiation below.
class DefaultPolicyTest : public testing::TestWithParam<ChordCase> {};

// Only the decision for the final key is checked. The modifiers' own decisions are ignored, so a
// row such as "left Win" with no mods tests the Windows key itself.
TEST_P(DefaultPolicyTest, KeyDownAndKeyUpFollowTheTable) {
  const ChordCase& c = GetParam();
  // A fresh KeyTypist for each mode keeps state such as held modifiers or "Alt alone" from leaking
  // from the strict pass into the permissive one.
  for (bool permissive : {false, true}) {
    SCOPED_TRACE(permissive ? "permissive" : "strict");
    KeyTypist typist(permissive ? Permissive() : Strict());
    for (uint32_t mod : c.mods) typist.Down(mod);
    const Outcome expected = permissive ? c.permissive : c.strict;
    EXPECT_EQ(OutcomeOf(typist.Down(c.key)), expected) << "key-down";
    // Expecting the same outcome on key-up makes a release follow its press, so a swallowed press
    // never leaves a stray release.
    EXPECT_EQ(OutcomeOf(typist.Up(c.key)), expected) << "key-up";
  }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_'.
// For example, "Ctrl+Alt+Delete" becomes "Ctrl_Alt_Delete". Names must stay distinct after this
// mapping, or the instantiation fails.
INSTANTIATE_TEST_SUITE_P(Keys, DefaultPolicyTest, testing::ValuesIn(kDefaultPolicyCases),
                         [](const testing::TestParamInfo<ChordCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// Three of the five permissions are on here. Alt+F4 still closes, because it is not governed by
// allow_function_keys. The Windows key stays swallowed because allow_menu_keys is off, and
// Alt+Space has no permission of its own.
TEST(KeyPermissionsTest, EachPermissionOpensItsOwnKeysOnly) {
  FixedKeyPolicy policy = Strict();
  policy.allow_function_keys = true;
  policy.allow_print_screen = true;
  policy.allow_alt_tab = true;
  KeyTypist typist(policy);
  EXPECT_EQ(OutcomeOf(typist.Chord({}, kVkF5)), kPasses);
  EXPECT_EQ(OutcomeOf(typist.Chord({}, kVkF1)), kPasses);
  EXPECT_EQ(OutcomeOf(typist.Chord({kVkLMenu}, kVkF4)), kSwallowedAndCloses);
  EXPECT_EQ(OutcomeOf(typist.Chord({}, kVkSnapshot)), kPasses);
  EXPECT_EQ(OutcomeOf(typist.Chord({kVkLMenu}, kVkTab)), kPasses);
  EXPECT_EQ(OutcomeOf(typist.Chord({}, kVkLWin)), kSwallowed);  // menu keys still off
  EXPECT_EQ(OutcomeOf(typist.Chord({kVkLMenu}, kVkSpace)), kSwallowed);
}

// Counts what the rules read.
struct CountingPolicy final : KeyPolicy {
  mutable int permission_reads = 0;
  mutable int mode_reads = 0;
  bool Permission(KeyPermission) const override {
    ++permission_reads;
    return false;
  }
  bool Permissive() const override {
    ++mode_reads;
    return true;
  }
};

// DecideKeyEvent is called directly with one KeyState reused throughout. The event is
// default-constructed, with only vk_code and key_down set. Zero reads after ten events, a press
// and a release for each of five keys, shows these keys are decided without consulting the policy
// at all.
TEST(KeyPermissionsTest, OrdinaryKeysReadNoPermissionAndNoMode) {
  CountingPolicy policy;
  KeyState state;
  KeyEvent event;
  for (uint32_t vk : {kVkA, kVkSpace, kVkReturn, kVkDelete, kVkTab}) {
    event.vk_code = vk;
    for (bool down : {true, false}) {
      event.key_down = down;
      // Each key must pass on both edges even though the policy claims permissive mode and denies
      // every permission.
      EXPECT_FALSE(DecideKeyEvent(event, policy, state).swallow);
    }
  }
  EXPECT_EQ(policy.permission_reads, 0);
  EXPECT_EQ(policy.mode_reads, 0);
}

// Alt itself passes whatever allow_alt_keys says. The permission only shows up in the log line,
// next to the "actual" value of true.
TEST(KeyPermissionsTest, AltKeysPermissionIsOnlyLogged) {
  for (bool allow : {false, true}) {
    cef_sim::ScopedLogCapture log;
    FixedKeyPolicy policy = Strict();
    policy.allow_alt_keys = allow;
    KeyTypist typist(policy);
    EXPECT_FALSE(typist.Down(kVkLMenu).swallow);
    EXPECT_TRUE(log.Contains(std::string("AltKeyPressed: allow: [") + (allow ? "true" : "false") +
                             "] --- actual [true]"));
  }
}

// Alt pressed and released with nothing in between sets "Alt alone". The next Space press is then
// swallowed once. Its release still passes, and a second Space passes, which shows the state is
// cleared after one use.
TEST(KeySequenceTest, SpaceAfterAltTappedAloneIsEatenOnce) {
  cef_sim::ScopedLogCapture log;
  KeyTypist typist(Strict());
  typist.Down(kVkLMenu);
  typist.Up(kVkLMenu);
  EXPECT_TRUE(typist.Down(kVkSpace).swallow);
  EXPECT_TRUE(log.Contains("AllowMiscKeyStrokes: Skipping Alt-Space"));
  EXPECT_TRUE(log.Contains("AllowMiscKeyStrokes return(1)..."));
  EXPECT_FALSE(typist.Up(kVkSpace).swallow);
  EXPECT_FALSE(typist.Chord({}, kVkSpace).swallow);
}

// Three ways end the "Alt alone" state: Alt used in a chord, a letter pressed after a lone Alt,
// and Esc after a lone right Alt. After each, Space is an ordinary key.
TEST(KeySequenceTest, AnyKeyBetweenAltAndSpaceLetsTheSpacePass) {
  // Alt used in a chord, or another key after Alt, ends the "Alt alone" state.
  KeyTypist chord(Strict());
  chord.Chord({kVkLMenu}, kVkA);
  // The state is read directly, so a failure here points at the state tracking rather than at the
  // Space rule.
  EXPECT_FALSE(chord.state().alt_alone);
  EXPECT_FALSE(chord.Chord({}, kVkSpace).swallow);

  KeyTypist after(Strict());
  after.Chord({}, kVkLMenu);
  after.Chord({}, kVkA);
  EXPECT_FALSE(after.Chord({}, kVkSpace).swallow);

  KeyTypist escape(Strict());
  escape.Chord({}, kVkRMenu);
  EXPECT_FALSE(escape.Chord({}, kVkEscape).swallow);
  EXPECT_FALSE(escape.Chord({}, kVkSpace).swallow);
}

// In strict mode, Alt+Tab follows allow_alt_tab. In permissive mode it passes even with the
// permission off, and each row names the log line that explains which branch was taken.
TEST(KeySequenceTest, AltTabFollowsItsPermissionInStrictModeOnly) {
  struct Row {
    bool permissive;
    bool allow_alt_tab;
    bool passes;
    const char* line;
  };
  const Row rows[] = {
      {false, false, false, "AllowMiscKeyStrokes: Alt-Tab allow: [false]"},
      {false, true, true, "AllowMiscKeyStrokes: Alt-Tab allow: [true]"},
      {true, false, true, "AllowMiscKeyStrokes: Permissive mode, allowing Alt-Tab"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    cef_sim::ScopedLogCapture log;
    FixedKeyPolicy policy = Strict();
    policy.permissive = row.permissive;
    policy.allow_alt_tab = row.allow_alt_tab;
    KeyTypist typist(policy);
    typist.Down(kVkLMenu);
    EXPECT_EQ(typist.Down(kVkTab).swallow, !row.passes);
    // A second Down without an Up acts as auto-repeat, and it must get the same decision as the
    // first press.
    EXPECT_EQ(typist.Down(kVkTab).swallow, !row.passes) << "auto-repeat";
    typist.Up(kVkTab);
    typist.Up(kVkLMenu);
    EXPECT_TRUE(log.Contains(row.line));
    // Alt was part of a chord: the next Space is an ordinary key.
    EXPECT_FALSE(typist.Chord({}, kVkSpace).swallow);
  }
}

// In permissive mode the Windows key itself passes, and what follows it is checked against a
// whitelist. E (69) is swallowed on both edges, while H (72) passes.
TEST(KeySequenceTest, WinComboInPermissiveModeAllowsOnlyTheWhitelist) {
  cef_sim::ScopedLogCapture log;
  KeyTypist typist(Permissive());
  EXPECT_FALSE(typist.Down(kVkLWin).swallow);
  EXPECT_TRUE(
      log.Contains("AllowPermissiveWinKeyStrokes: allowing Windows key in permissive mode"));
  EXPECT_TRUE(
      log.Contains("MenuKeyPressed: permissive mode, Windows key handled by whitelist logic"));
  EXPECT_TRUE(typist.Down(kVkE).swallow);
  EXPECT_TRUE(log.Contains("AllowPermissiveWinKeyStrokes: Win+69 allow: [false]"));
  EXPECT_TRUE(log.Contains("LowLevelKeyboardProc: Skipping non-whitelisted Win combo key "));
  EXPECT_TRUE(typist.Up(kVkE).swallow);
  EXPECT_FALSE(typist.Down(kVkH).swallow);
  EXPECT_TRUE(log.Contains("AllowPermissiveWinKeyStrokes: Win+72 allow: [true]"));
  EXPECT_FALSE(typist.Up(kVkH).swallow);
  EXPECT_FALSE(typist.Up(kVkLWin).swallow);
  // Releasing the only held Windows key must clear the state, or the following plain E would still
  // be treated as a Win combination.
  EXPECT_FALSE(typist.state().WinKeyDown());
  // With the Windows key released, E is an ordinary key again.
  EXPECT_FALSE(typist.Chord({}, kVkE).swallow);
}

// Both Windows keys are tracked separately. Releasing one, or repeating the held one, must not
// drop the Windows key that is still down.
TEST(KeySequenceTest, EachWindowsKeyIsHeldOnItsOwn) {
  struct Row {
    const char* name;
    uint32_t first;   // held throughout
    uint32_t second;  // pressed and released before the combinations
  };
  const Row rows[] = {{"left held, right tapped", kVkLWin, kVkRWin},
                      {"right held, left tapped", kVkRWin, kVkLWin},
                      {"left held, left repeated", kVkLWin, kVkLWin}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KeyTypist typist(Permissive());
    EXPECT_FALSE(typist.Down(row.first).swallow);
    EXPECT_FALSE(typist.Down(row.second).swallow);
    // When both fields name the same key, the second Down is an auto-repeat, so there is no
    // separate release to send.
    if (row.second != row.first) {
      EXPECT_FALSE(typist.Up(row.second).swallow);
    }
    // ASSERT stops this row early, since the combination checks below mean nothing without a held
    // Windows key.
    ASSERT_TRUE(typist.state().WinKeyDown());
    // Tab, D and R are not on the whitelist, so each is swallowed while a Windows key is held. H
    // is on it.
    for (uint32_t key : {kVkTab, kVkD, kVkR}) EXPECT_TRUE(typist.Chord({}, key).swallow) << key;
    EXPECT_FALSE(typist.Chord({}, kVkH).swallow);
    EXPECT_FALSE(typist.Up(row.first).swallow);
    EXPECT_FALSE(typist.state().WinKeyDown());
    EXPECT_FALSE(typist.Chord({}, kVkR).swallow) << "no Windows key held any more";
  }
}

// Keys held across a change of mode. The system holds a key whose press went through until its
// release comes, so the release always goes through; in strict mode no key combines with a
// Windows key that the system still holds from permissive mode.
struct HeldKeyStep {
  // Mode-change steps leave vk at 0. A step that omits outcome expects kPasses, so the tables list
  // an outcome only where something is swallowed or sent behind the mask.
  enum Kind { kDown, kUp, kToStrict, kToPermissive } kind;
  uint32_t vk = 0;
  Outcome outcome = kPasses;
};

struct HeldKeyCase {
  const char* name;
  // Copied into the policy before the first step. The case with this set shows that a Windows key
  // held into strict mode then combines normally.
  bool allow_menu_keys;
  std::vector<HeldKeyStep> steps;
};

using S = HeldKeyStep;
// Every case starts in permissive mode. Trace of the first case: left Win goes down and passes,
// then the mode turns strict. D, R and Tab are swallowed on both edges, and a repeated Win press
// is swallowed. The Win release becomes kSentBehindMask, because the system already has its press.
// After that, E passes. In the last case the Win press is swallowed in strict mode, so E still
// passes and the Win release passes after returning to permissive mode.
const HeldKeyCase kHeldKeyCases[] = {
    {"left Win held into strict mode",
     false,
     {{S::kDown, kVkLWin}, {S::kToStrict}, {S::kDown, kVkD, kSwallowed}, {S::kUp, kVkD, kSwallowed},
      {S::kDown, kVkR, kSwallowed}, {S::kUp, kVkR, kSwallowed}, {S::kDown, kVkTab, kSwallowed},
      {S::kUp, kVkTab, kSwallowed}, {S::kDown, kVkLWin, kSwallowed} /* auto-repeat */,
      {S::kUp, kVkLWin, kSentBehindMask}, {S::kDown, kVkE}, {S::kUp, kVkE}}},
    {"right Win held into strict mode, then Shift+S",
     false,
     {{S::kDown, kVkRWin}, {S::kToStrict}, {S::kDown, 0xA0, kSwallowed},
      {S::kDown, 0x53, kSwallowed}, {S::kUp, 0x53, kSwallowed}, {S::kUp, 0xA0, kSwallowed},
      {S::kDown, kVkLWin, kSwallowed}, {S::kUp, kVkLWin, kSwallowed},
      {S::kUp, kVkRWin, kSentBehindMask}, {S::kDown, 0x53}, {S::kUp, 0x53}}},
    {"Win held into strict mode with the menu keys allowed",
     true,
     {{S::kDown, kVkLWin}, {S::kToStrict}, {S::kDown, kVkE}, {S::kUp, kVkE}, {S::kUp, kVkLWin}}},
    {"Win+H pressed before the switch, released after it",
     false,
     {{S::kDown, kVkLWin}, {S::kDown, kVkH}, {S::kToStrict}, {S::kUp, kVkH},
      {S::kUp, kVkLWin, kSentBehindMask}}},
    {"Alt+Tab held into strict mode",
     false,
     {{S::kDown, kVkLMenu}, {S::kDown, kVkTab}, {S::kToStrict}, {S::kDown, kVkTab, kSwallowed},
      {S::kUp, kVkTab}, {S::kDown, kVkTab, kSwallowed}, {S::kUp, kVkTab, kSwallowed},
      {S::kUp, kVkLMenu}, {S::kDown, kVkTab}, {S::kUp, kVkTab}}},
    {"Ctrl+Alt+Tab held into strict mode",
     false,
     {{S::kDown, kVkLControl}, {S::kDown, kVkRMenu}, {S::kDown, kVkTab}, {S::kToStrict},
      {S::kUp, kVkTab}, {S::kUp, kVkRMenu}, {S::kUp, kVkLControl}}},
    {"Win pressed in strict mode, released in permissive mode",
     false,
     {{S::kToStrict}, {S::kDown, kVkLWin, kSwallowed}, {S::kDown, kVkE}, {S::kUp, kVkE},
      {S::kToPermissive}, {S::kUp, kVkLWin}}},
};

// The suite is parameterized over kHeldKeyCases. Each step list is a fixed sequence of presses,
// releases and mode changes.
class HeldKeyTest : public testing::TestWithParam<HeldKeyCase> {};

// The mode is changed mid-sequence by editing the typist's own policy, which the rules read again
// on each event.
TEST_P(HeldKeyTest, ReleasesFollowTheirPressAndHeldWinCombinesWithNothing) {
  FixedKeyPolicy policy = Permissive();
  policy.allow_menu_keys = GetParam().allow_menu_keys;
  KeyTypist typist(policy);
  int index = 0;
  for (const HeldKeyStep& step : GetParam().steps) {
    // The step index in the trace tells which step of a long sequence failed.
    SCOPED_TRACE(testing::Message() << "step " << index++);
    switch (step.kind) {
      case HeldKeyStep::kToStrict:
      case HeldKeyStep::kToPermissive:
        typist.policy().permissive = step.kind == HeldKeyStep::kToPermissive;
        break;
      case HeldKeyStep::kDown:
        EXPECT_EQ(OutcomeOf(typist.Down(step.vk)), step.outcome) << "key-down of " << step.vk;
        break;
      case HeldKeyStep::kUp:
        EXPECT_EQ(OutcomeOf(typist.Up(step.vk)), step.outcome) << "key-up of " << step.vk;
        break;
    }
  }
  // Each case must end with no Windows key in KeyState, and none held by the system as KeyTypist
  // tracks it. Every decision for what the filter sent in place of a key must pass.
  EXPECT_FALSE(typist.state().WinKeyDown());
  EXPECT_FALSE(typist.IsHeld(kVkLWin) || typist.IsHeld(kVkRWin)) << "the system holds no Win";
  for (const KeyDecision& sent : typist.sent()) EXPECT_FALSE(sent.swallow) << "what it sent passes";
}

// Uses the same naming scheme as the default-policy suite.
INSTANTIATE_TEST_SUITE_P(Keys, HeldKeyTest, testing::ValuesIn(kHeldKeyCases),
                         [](const testing::TestParamInfo<HeldKeyCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// D (68) pressed with a Windows key carried over from permissive mode is swallowed by the held-Win
// rule. The Win release is then sent behind the mask key rather than skipped as a menu key.
// log.Clear limits each group of checks to the lines logged after it.
TEST(KeySequenceTest, HeldKeyLinesNameTheDecision) {
  cef_sim::ScopedLogCapture log;
  KeyTypist typist(Permissive());
  typist.Down(kVkLWin);
  typist.policy().permissive = false;
  EXPECT_TRUE(typist.Down(kVkD).swallow);
  EXPECT_TRUE(
      log.Contains("AllowHeldWinKeyStrokes: Win+68 with a Windows key held, allow: [false]"));
  EXPECT_TRUE(log.Contains("LowLevelKeyboardProc: Skipping key with a Windows key held "));
  log.Clear();
  EXPECT_TRUE(typist.Up(kVkLWin).release_behind_mask);
  EXPECT_TRUE(log.Contains("MenuKeyPressed: allow: [false]"));
  EXPECT_TRUE(log.Contains("LowLevelKeyboardProc: sending the release of Windows key 91 behind "
                           "the mask key: the system has its press"));
  EXPECT_FALSE(log.Contains("Skipping Menu Key"));

  // A Tab pressed with Alt in permissive mode and released in strict mode: no mask for it.
  typist.policy().permissive = true;
  // Tab's press passed in permissive mode, so after the switch its release is passed through
  // directly rather than sent behind the mask.
  typist.Down(kVkLMenu);
  typist.Down(kVkTab);
  typist.policy().permissive = false;
  log.Clear();
  EXPECT_EQ(OutcomeOf(typist.Up(kVkTab)), kPasses);
  EXPECT_TRUE(log.Contains(
      "LowLevelKeyboardProc: passing the release of key 9: the system has its press"));
}

// Launch-key codes appear in decimal in the log: 0xB6 is 182 and 0xB7 is 183. One capture spans
// both typists.
TEST(KeySequenceTest, LaunchKeysLogTheirDecision) {
  cef_sim::ScopedLogCapture log;
  KeyTypist strict(Strict());
  EXPECT_TRUE(strict.Down(0xB6).swallow);
  EXPECT_TRUE(log.Contains("AllowLaunchKeyStrokes: key 182 allow: [false]"));
  EXPECT_TRUE(log.Contains("LowLevelKeyboardProc: Skipping Launch Key "));
  KeyTypist permissive(Permissive());
  EXPECT_FALSE(permissive.Down(0xB7).swallow);
  EXPECT_TRUE(log.Contains("AllowLaunchKeyStrokes: key 183 allow: [true]"));
}

// AltGr is sent as a synthetic left Ctrl and the right Alt. Its characters pass; with Tab, Esc and
// Space it is Alt; a real Ctrl key held with it is Ctrl+Alt.
struct AltGrCase {
  // One row gives the expected outcome in both modes, plus the line expected in the strict log.
  const char* name;
  uint32_t real_ctrl;  // a Ctrl key held before AltGr, 0 for none
  uint32_t key;
  Outcome strict;
  Outcome permissive;
  const char* line;  // logged in strict mode, nullptr for none
};

// Characters typed with AltGr pass, including P, because the synthetic Ctrl does not make it
// Ctrl+P. Tab, Esc, Space and the NumPad digits follow the Alt rules. kVkNumpad0 + 4 relies on the
// NumPad digit codes being consecutive. A real Ctrl held first turns the chord into Ctrl+Alt.
const AltGrCase kAltGrCases[] = {
    {"at sign (German Q)", 0, kVkQ, kPasses, kPasses, nullptr},
    {"brace (German 7)", 0, kVk7, kPasses, kPasses, nullptr},
    {"bracket (German 8)", 0, kVk8, kPasses, kPasses, nullptr},
    {"euro (E)", 0, kVkE, kPasses, kPasses, nullptr},
    {"P is no Ctrl+P", 0, kVkP, kPasses, kPasses, nullptr},
    {"Tab", 0, kVkTab, kSwallowed, kPasses, "AllowMiscKeyStrokes: Alt-Tab allow: [false]"},
    {"Esc", 0, kVkEscape, kSwallowed, kSwallowed, "AllowMiscKeyStrokes: Skipping Alt-Esc"},
    {"Space", 0, kVkSpace, kSwallowed, kSwallowed, "AllowMiscKeyStrokes: Skipping Alt-Space"},
    {"NumPad digit", 0, kVkNumpad0 + 4, kSwallowed, kSwallowed, "AltKeyPressed: skip Alt-NumPad 0 - 9"},
    {"F4", 0, kVkF4, kSwallowedAndCloses, kSwallowedAndCloses, nullptr},
    {"left Ctrl with AltGr", kVkLControl, kVkQ, kSwallowed, kSwallowed,
     "AllowMiscKeyStrokes: Skipping Ctrl-Alt-<Not Delete>"},
    {"right Ctrl with AltGr", kVkRControl, kVkQ, kSwallowed, kSwallowed,
     "AllowMiscKeyStrokes: Skipping Ctrl-Alt-<Not Delete>"},
};

// The suite is parameterized over kAltGrCases, with one test per row.
class AltGrTest : public testing::TestWithParam<AltGrCase> {};

// The optional real Ctrl is pressed before AltGr and must pass on its own. The expected log line
// is checked only in strict mode. The Ctrl-Esc and Ctrl-Space lines must never appear, because the
// synthetic Ctrl does not count as Ctrl.
TEST_P(AltGrTest, KeyDownAndKeyUpFollowTheTable) {
  const AltGrCase& c = GetParam();
  for (bool permissive : {false, true}) {
    SCOPED_TRACE(permissive ? "permissive" : "strict");
    cef_sim::ScopedLogCapture log;
    KeyTypist typist(permissive ? Permissive() : Strict());
    if (c.real_ctrl) {
      EXPECT_FALSE(typist.Down(c.real_ctrl).swallow);
    }
    typist.AltGrDown();
    const Outcome expected = permissive ? c.permissive : c.strict;
    EXPECT_EQ(OutcomeOf(typist.Down(c.key)), expected) << "key-down";
    EXPECT_EQ(OutcomeOf(typist.Up(c.key)), expected) << "key-up";
    typist.AltGrUp();
    if (c.real_ctrl) typist.Up(c.real_ctrl);
    if (!permissive && c.line) {
      EXPECT_TRUE(log.Contains(c.line)) << c.line;
    }
    EXPECT_FALSE(log.Contains("Skipping Ctrl-Esc"));
    EXPECT_FALSE(log.Contains("Skipping Ctrl-Space"));
    // Afterwards Ctrl is real again.
    EXPECT_TRUE(typist.Chord({kVkLControl, kVkLMenu}, kVkQ).swallow);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, AltGrTest, testing::ValuesIn(kAltGrCases),
                         [](const testing::TestParamInfo<AltGrCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// A real left Ctrl pressed while AltGr is down turns Q from a character into Ctrl+Alt+Q. Synthetic
// and real Ctrl are tracked by separate flags, and both must be clear once AltGr and the real Ctrl
// are released.
TEST(KeySequenceTest, RealCtrlPressedDuringAltGrIsCtrl) {
  KeyTypist typist(Strict());
  typist.AltGrDown();
  EXPECT_FALSE(typist.Down(kVkQ).swallow);
  typist.Up(kVkQ);
  EXPECT_FALSE(typist.Down(kVkLControl).swallow);  // a real left Ctrl joins the synthetic one
  EXPECT_TRUE(typist.Down(kVkQ).swallow);
  typist.Up(kVkQ);
  typist.AltGrUp();
  typist.Up(kVkLControl);
  EXPECT_FALSE(typist.state().altgr_ctrl_down);
  EXPECT_FALSE(typist.state().real_left_ctrl_down);
}

// In strict mode with allow_menu_keys on, the Windows key and E pass without the permissive
// whitelist. The second typist shares the same capture and shows that a swallowed Windows key is
// still recorded in KeyState until its release, which is swallowed too.
TEST(KeySequenceTest, StrictModeWithMenuKeysAllowedLetsWinComboPass) {
  cef_sim::ScopedLogCapture log;
  FixedKeyPolicy policy = Strict();
  policy.allow_menu_keys = true;
  KeyTypist typist(policy);
  EXPECT_FALSE(typist.Down(kVkLWin).swallow);
  EXPECT_TRUE(log.Contains("MenuKeyPressed: allow: [true]"));
  EXPECT_FALSE(typist.Down(kVkE).swallow);
  EXPECT_FALSE(log.Contains("AllowPermissiveWinKeyStrokes"));

  KeyTypist closed(Strict());
  EXPECT_TRUE(closed.Down(kVkRWin).swallow);
  EXPECT_TRUE(log.Contains("LowLevelKeyboardProc: Skipping Menu Key "));
  EXPECT_TRUE(closed.state().WinKeyDown()) << "state follows swallowed keys too";
  EXPECT_TRUE(closed.Up(kVkRWin).swallow);
  EXPECT_FALSE(closed.state().WinKeyDown());
}

// Ctrl+Alt+Delete is swallowed in both modes by its own rule. The log shows neither the general
// Ctrl-Alt rule nor the earlier misc-rule return taking it.
TEST(KeySequenceTest, CtrlAltDeleteIsCaughtByTheLastRule) {
  for (bool permissive : {false, true}) {
    cef_sim::ScopedLogCapture log;
    KeyTypist typist(permissive ? Permissive() : Strict());
    EXPECT_FALSE(typist.Down(kVkLControl).swallow);
    EXPECT_FALSE(typist.Down(kVkLMenu).swallow);
    EXPECT_TRUE(typist.Down(kVkDelete).swallow);
    EXPECT_TRUE(log.Contains("IsCtrlAltDelPressed: true"));
    EXPECT_FALSE(log.Contains("AllowMiscKeyStrokes return(1)..."));
    EXPECT_FALSE(log.Contains("Skipping Ctrl-Alt-<Not Delete>"));
  }
}

// Alt+F4 closes windows on the press, the auto-repeat and the release, whether or not function
// keys are allowed. That gives exactly three of each log line. Once Alt is released, F5 follows
// allow_function_keys.
TEST(KeySequenceTest, AltF4ClosesOnKeyDownRepeatAndKeyUp) {
  for (bool allow_function_keys : {false, true}) {
    cef_sim::ScopedLogCapture log;
    FixedKeyPolicy policy = Strict();
    policy.allow_function_keys = allow_function_keys;
    KeyTypist typist(policy);
    typist.Down(kVkLMenu);
    EXPECT_EQ(OutcomeOf(typist.Down(kVkF4)), kSwallowedAndCloses) << "key-down";
    EXPECT_EQ(OutcomeOf(typist.Down(kVkF4)), kSwallowedAndCloses) << "auto-repeat";
    EXPECT_EQ(OutcomeOf(typist.Up(kVkF4)), kSwallowedAndCloses) << "key-up";
    EXPECT_EQ(log.Count("AllowFunctionKeyStrokes: Alt-F4 KeyPressed: allow: [true]"), 3u);
    EXPECT_EQ(log.Count("LowLevelKeyboardProc: Skipping Function Key "), 3u);
    typist.Up(kVkLMenu);
    EXPECT_EQ(OutcomeOf(typist.Chord({}, kVkF5)), allow_function_keys ? kPasses : kSwallowed);
  }
}

// The log lines differ in format, such as "allow: true", "allow: [false]" and "allow: 0". The
// expected strings must match them exactly.
TEST(KeySequenceTest, FunctionKeyLinesNameTheDecision) {
  cef_sim::ScopedLogCapture log;
  KeyTypist typist(Strict());
  typist.Chord({}, kVkF8);
  typist.Chord({}, kVkF1);
  typist.Chord({}, kVkSnapshot);
  typist.Chord({kVkLMenu}, kVkNumpad0 + 3);
  EXPECT_TRUE(log.Contains("AllowFunctionKeyStrokes: F8 KeyPressed: allow: true"));
  EXPECT_TRUE(log.Contains("AllowFunctionKeyStrokes: FKeyPressed: true, allow: [false]"));
  EXPECT_TRUE(log.Contains("PrintScreenKeyPressed: allow: 0"));
  EXPECT_TRUE(log.Contains("LowLevelKeyboardProc: Skipping Print Screen "));
  EXPECT_TRUE(log.Contains("AltKeyPressed: skip Alt-NumPad 0 - 9"));
  EXPECT_TRUE(log.Contains("LowLevelKeyboardProc: Skipping Alt Key "));
}

// The rules each skip a chord in strict mode, and each must log its own line.
TEST(KeySequenceTest, MiscRulesLogWhatTheySkip) {
  cef_sim::ScopedLogCapture log;
  KeyTypist typist(Strict());
  typist.Chord({kVkLControl}, kVkEscape);
  typist.Chord({kVkLControl}, kVkSpace);
  typist.Chord({kVkLControl, kVkLMenu}, kVkA);
  typist.Chord({kVkLMenu}, kVkEscape);
  typist.Chord({kVkLControl}, kVkP);
  for (const char* line :
       {"AllowMiscKeyStrokes: Skipping Ctrl-Esc", "AllowMiscKeyStrokes: Skipping Ctrl-Space",
        "AllowMiscKeyStrokes: Skipping Ctrl-Alt-<Not Delete>",
        "AllowMiscKeyStrokes: Skipping Alt-Esc", "AllowMiscKeyStrokes: Skipping Ctrl-P Print"})
    EXPECT_TRUE(log.Contains(line)) << line;
}

// With capture at warning level nothing is recorded. The decision lines, including those for a
// closing Alt+F4 and a swallowed Windows key, are therefore logged below warning.
TEST(KeySequenceTest, InfoLinesAreOffAtTheNormalLevel) {
  cef_sim::ScopedLogCapture log(cef_logging::LOGGING_WARNING);
  KeyTypist typist(Strict());
  typist.Chord({kVkLMenu}, kVkF4);
  typist.Chord({}, kVkLWin);
  EXPECT_TRUE(log.records().empty());
}

}  // namespace
