/*
 * Exercises the simulated low-level keyboard hook chain. It checks what a WH_KEYBOARD_LL hook is
 * told for each key: the virtual key, message, flags, scan code, and key state at that moment. It
 * also checks how a swallowed key is kept out of key state and window queues, the Alt and AltGr
 * message rules, Ctrl+Alt+Delete, hook order, and timeouts that remove a late or blocked hook.
 * Keys are typed through win_sim calls that run the chain and return a KeyRecord saying whether
 * the key was swallowed, timed out or reached a window. Recorder is the shared probe that logs
 * into seen() and swallows what swallow() lists, and SetUp empties both.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "tests/platform/win/window_fixture.h"

namespace {

class KeyboardTest : public WindowTest {
 protected:
  // One hook call as Recorder saw it. The two bools are sampled with GetAsyncKeyState during the
  // call, so they show the key state before this event takes effect.
  struct Seen {
    DWORD vk;
    WPARAM message;
    DWORD flags;
    bool alt_was_down;  // GetAsyncKeyState(VK_MENU) inside the hook
    bool key_was_down;
    DWORD scan_code;
  };

  // A function-local static because Recorder is a plain function pointer with no test object;
  // hooks on other threads also write here.
  static std::vector<Seen>& seen() {
    static std::vector<Seen> s;
    return s;
  }
  // Virtual keys Recorder answers 1 for, which swallows the key and ends the chain.
  static std::vector<DWORD>& swallow() {
    static std::vector<DWORD> s;
    return s;
  }

  // Records what it sees and swallows the keys in swallow().
  static LRESULT CALLBACK Recorder(int code, WPARAM wparam, LPARAM lparam) {
    // Only HC_ACTION carries a key to record; any other code goes straight down the chain.
    if (code == HC_ACTION) {
      auto* key = reinterpret_cast<KBDLLHOOKSTRUCT*>(lparam);
      seen().push_back(Seen{key->vkCode, wparam, key->flags, (GetAsyncKeyState(VK_MENU) & 0x8000) != 0,
                            (GetAsyncKeyState(static_cast<int>(key->vkCode)) & 0x8000) != 0,
                            key->scanCode});
      // A nonzero return swallows the key without calling the older hooks.
      if (std::find(swallow().begin(), swallow().end(), key->vkCode) != swallow().end()) return 1;
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
  }

  // The statics outlive each test, so they are cleared after the fixture's own setup.
  void SetUp() override {
    WindowTest::SetUp();
    seen().clear();
    swallow().clear();
  }
};

TEST_F(KeyboardTest, HooksSeeWindowsFlagsAndTheStateBeforeTheEvent) {
  HHOOK hook = SetWindowsHookExA(WH_KEYBOARD_LL, Recorder, GetModuleHandleW(nullptr), 0);
  ASSERT_NE(hook, nullptr);
  // TypeChord presses the keys in order and releases them in reverse, and the generic VK_MENU
  // reaches hooks as VK_LMENU.
  win_sim::TypeChord({VK_MENU, VK_TAB});
  win_sim::TapKey(VK_DELETE);
  win_sim::KeyDown('A', /*injected=*/true);

  struct Expected {
    DWORD vk;
    WPARAM message;
    DWORD flags;
    bool alt_was_down;
    bool key_was_down;
  };
  // While Alt is down, Tab comes as WM_SYSKEY messages with LLKHF_ALTDOWN, and Alt's own release
  // carries only LLKHF_UP. Alt's down has alt_was_down false because state is read before the
  // event, and every release has key_was_down true. Delete is an extended key, and the injected A
  // carries LLKHF_INJECTED.
  const Expected expected[] = {
      {VK_LMENU, WM_SYSKEYDOWN, LLKHF_ALTDOWN, false, false},
      {VK_TAB, WM_SYSKEYDOWN, LLKHF_ALTDOWN, true, false},
      {VK_TAB, WM_SYSKEYUP, LLKHF_ALTDOWN | LLKHF_UP, true, true},
      {VK_LMENU, WM_SYSKEYUP, LLKHF_UP, true, true},
      {VK_DELETE, WM_KEYDOWN, LLKHF_EXTENDED, false, false},
      {VK_DELETE, WM_KEYUP, LLKHF_EXTENDED | LLKHF_UP, false, true},
      {'A', WM_KEYDOWN, LLKHF_INJECTED, false, false},
  };
  ASSERT_EQ(seen().size(), std::size(expected));
  for (size_t i = 0; i < seen().size(); ++i) {
    EXPECT_EQ(seen()[i].vk, expected[i].vk) << i;
    EXPECT_EQ(seen()[i].message, expected[i].message) << i;
    EXPECT_EQ(seen()[i].flags, expected[i].flags) << i;
    EXPECT_EQ(seen()[i].alt_was_down, expected[i].alt_was_down) << i;
    EXPECT_EQ(seen()[i].key_was_down, expected[i].key_was_down) << i;
  }
  // The injected A was not swallowed, so it stays down in key state after the hook.
  EXPECT_TRUE(GetAsyncKeyState('A') & 0x8000);
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
  // A second unhook of the same handle fails with ERROR_INVALID_HOOK_HANDLE.
  EXPECT_FALSE(UnhookWindowsHookEx(hook));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HOOK_HANDLE);
}

TEST_F(KeyboardTest, SwallowedKeysChangeNothingAndReachNoWindow) {
  HWND hwnd = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_EQ(GetFocus(), hwnd);
  SetWindowsHookExA(WH_KEYBOARD_LL, Recorder, nullptr, 0);
  // Recorder swallows the Windows key, so its down never enters key state.
  swallow() = {VK_LWIN};
  win_sim::KeyDown(VK_LWIN);
  EXPECT_FALSE(GetAsyncKeyState(VK_LWIN) & 0x8000);
  win_sim::KeyDown('E');
  win_sim::KeyUp('E');
  win_sim::KeyUp(VK_LWIN);

  std::vector<DWORD> through;
  for (const auto& key : win_sim::KeysThrough()) through.push_back(key.vk);
  // Only E's down and up get past the hooks, because both VK_LWIN events were swallowed. They are
  // queued for the focused window as plain WM_KEYDOWN and WM_KEYUP.
  EXPECT_EQ(through, (std::vector<DWORD>{'E', 'E'}));
  EXPECT_EQ(win_sim::QueuedMessages(GetCurrentThreadId()),
            (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, hwnd);
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('E'));
  EXPECT_EQ((msg.lParam >> 16) & 0xFF, 0x12);  // scan code of E
  EXPECT_EQ(msg.lParam & (1 << 30), 0);        // was up before
}

TEST_F(KeyboardTest, KeyMessagesAsWindowsSendsThem) {
  HWND hwnd = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  struct Case {
    std::vector<int> chord;
    std::vector<UINT> messages;
    std::vector<WPARAM> keys;
  };
  // Alt alone or with a letter gives WM_SYSKEY messages. With Ctrl also held, every key comes as
  // plain WM_KEY messages, and F10 alone is a system key. Keys come back in press order, then
  // released in reverse.
  const Case cases[] = {
      {{VK_MENU}, {WM_SYSKEYDOWN, WM_SYSKEYUP}, {VK_MENU, VK_MENU}},
      {{VK_MENU, 'F'}, {WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYUP}, {VK_MENU, 'F', 'F', VK_MENU}},
      {{VK_CONTROL, VK_MENU, 'X'},
       {WM_KEYDOWN, WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP, WM_KEYUP, WM_KEYUP},
       {VK_CONTROL, VK_MENU, 'X', 'X', VK_MENU, VK_CONTROL}},
      {{VK_F10}, {WM_SYSKEYDOWN, WM_SYSKEYUP}, {VK_F10, VK_F10}},
  };
  for (const auto& c : cases) {
    win_sim::TypeChord(c.chord);
    std::vector<UINT> messages;
    std::vector<WPARAM> keys;
    MSG msg;
    // Drains this window's queue after each chord so the messages of one case never mix with the
    // next.
    while (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE)) {
      messages.push_back(msg.message);
      keys.push_back(msg.wParam);
    }
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(keys, c.keys);
  }
  // Caps Lock toggles; the toggle shows in GetKeyState's low bit.
  win_sim::TapKey(VK_CAPITAL);
  // Bit 0 is the toggle; a second tap returns it to 0.
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  win_sim::TapKey(VK_CAPITAL);
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
}

TEST_F(KeyboardTest, ChainRunsNewestFirst) {
  // Static because the hook lambdas have no captures, which is what lets them convert to HOOKPROC.
  static std::vector<int> order;
  order.clear();
  HOOKPROC older = [](int code, WPARAM w, LPARAM l) -> LRESULT {
    order.push_back(1);
    return CallNextHookEx(nullptr, code, w, l);
  };
  HOOKPROC newer_passing = [](int code, WPARAM w, LPARAM l) -> LRESULT {
    order.push_back(2);
    return CallNextHookEx(nullptr, code, w, l);
  };
  HOOKPROC newest_silent = [](int, WPARAM, LPARAM) -> LRESULT {
    order.push_back(3);
    return 0;  // lets the key pass without calling the older hooks
  };
  SetWindowsHookExA(WH_KEYBOARD_LL, older, nullptr, 0);
  HHOOK middle = SetWindowsHookExA(WH_KEYBOARD_LL, newer_passing, nullptr, 0);
  win_sim::KeyDown('Q');
  // The newest hook runs first: newer_passing (2), then older (1).
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  HHOOK top = SetWindowsHookExA(WH_KEYBOARD_LL, newest_silent, nullptr, 0);
  order.clear();
  // newest_silent returns 0 without calling CallNextHookEx, so the key is not swallowed and still
  // passes, yet the older hooks never see it.
  EXPECT_FALSE(win_sim::KeyUp('Q').swallowed);
  EXPECT_EQ(order, std::vector<int>{3});
  ASSERT_EQ(win_sim::Hooks().size(), 3u);
  // Hooks() lists the chain newest first.
  EXPECT_EQ(win_sim::Hooks()[0].hook, top);
  UnhookWindowsHookEx(top);
  UnhookWindowsHookEx(middle);
  order.clear();
  // With both newer hooks removed, only older remains, and it sees Q's down and up.
  win_sim::TapKey('Q');
  EXPECT_EQ(order, (std::vector<int>{1, 1}));
}

TEST_F(KeyboardTest, CtrlAltDeleteReachesNoHookAndNoWindow) {
  HWND hwnd = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_EQ(GetFocus(), hwnd);
  SetWindowsHookExA(WH_KEYBOARD_LL, Recorder, nullptr, 0);
  // The downs of Ctrl, Alt and Delete, then their ups, give six records. The third is Delete's
  // down, marked as the secure attention sequence.
  const std::vector<win_sim::KeyRecord> keys = win_sim::TypeChord({VK_CONTROL, VK_MENU, VK_DELETE});
  ASSERT_EQ(keys.size(), 6u);
  EXPECT_TRUE(keys[2].secure_attention);
  EXPECT_FALSE(keys[2].swallowed);
  // Neither swallowed nor delivered: the sequence goes to no window.
  EXPECT_EQ(keys[2].delivered_to, nullptr);
  std::vector<std::pair<DWORD, WPARAM>> seen_keys;
  for (const Seen& key : seen()) seen_keys.push_back({key.vk, key.message});
  // Hooks see every event except Delete's down, five in all.
  const std::vector<std::pair<DWORD, WPARAM>> no_delete_down = {
      {VK_LCONTROL, WM_KEYDOWN}, {VK_LMENU, WM_KEYDOWN}, {VK_DELETE, WM_KEYUP},
      {VK_LMENU, WM_KEYUP},      {VK_LCONTROL, WM_KEYUP}};
  EXPECT_EQ(seen_keys, no_delete_down);
  // Nothing that reached a window is marked as secure attention.
  for (const win_sim::KeyRecord& key : win_sim::KeysThrough()) EXPECT_FALSE(key.secure_attention);

  // The system reads the keys physically held: a hook that swallows Ctrl and Alt changes nothing.
  seen().clear();
  swallow() = {VK_LCONTROL, VK_LMENU};
  // Ctrl and Alt are swallowed here, yet Delete's down is still recognized, and the hooks see the
  // same five events.
  EXPECT_TRUE(win_sim::TypeChord({VK_CONTROL, VK_MENU, VK_DELETE})[2].secure_attention);
  EXPECT_EQ(seen().size(), 5u);

  // Programs cannot send it: injected, it is an ordinary Delete.
  swallow().clear();
  seen().clear();
  // The second argument true marks each key as injected, as in the KeyDown('A', true) call
  // earlier.
  win_sim::KeyDown(VK_CONTROL, true);
  win_sim::KeyDown(VK_MENU, true);
  const win_sim::KeyRecord injected = win_sim::KeyDown(VK_DELETE, true);
  EXPECT_FALSE(injected.secure_attention);
  // The injected Delete reaches the hooks, unlike the physical one.
  EXPECT_EQ(seen().back().vk, static_cast<DWORD>(VK_DELETE));
}

TEST_F(KeyboardTest, AltGrSendsASyntheticLeftCtrlAroundTheRightAlt) {
  SetWindowsHookExA(WH_KEYBOARD_LL, Recorder, nullptr, 0);
  struct Expected {
    DWORD vk;
    WPARAM message;
    DWORD scan_code;
    bool alt_flag;
  };
  // On an AltGr layout, right Alt brings a synthetic left Ctrl down first, and with Ctrl held the
  // keys come as plain WM_KEY messages. Right Alt's release comes after Ctrl's, as WM_SYSKEYUP
  // without the Alt flag. On the US layout right Alt is plain Alt: system messages, all with the
  // Alt flag except its own release.
  const std::vector<Expected> altgr = {
      {VK_LCONTROL, WM_KEYDOWN, 0x21D, false}, {VK_RMENU, WM_KEYDOWN, 0x38, true},
      {'Q', WM_KEYDOWN, 0x10, true},           {'Q', WM_KEYUP, 0x10, true},
      {VK_LCONTROL, WM_KEYUP, 0x21D, true},    {VK_RMENU, WM_SYSKEYUP, 0x38, false},
  };
  const std::vector<Expected> us = {
      {VK_RMENU, WM_SYSKEYDOWN, 0x38, true}, {'Q', WM_SYSKEYDOWN, 0x10, true},
      {'Q', WM_SYSKEYUP, 0x10, true},        {VK_RMENU, WM_SYSKEYUP, 0x38, false},
  };
  for (bool has_altgr : {true, false}) {
    SCOPED_TRACE(has_altgr ? "AltGr layout" : "US layout");
    seen().clear();
    // The layout is switched for each pass, so each list of expected events matches its own
    // layout.
    win_sim::SetKeyboardLayoutHasAltGr(has_altgr);
    win_sim::TypeChord({VK_RMENU, 'Q'});
    const std::vector<Expected>& expected = has_altgr ? altgr : us;
    ASSERT_EQ(seen().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(seen()[i].vk, expected[i].vk) << i;
      EXPECT_EQ(seen()[i].message, expected[i].message) << i;
      EXPECT_EQ(seen()[i].scan_code, expected[i].scan_code) << i;
      EXPECT_EQ((seen()[i].flags & LLKHF_ALTDOWN) != 0, expected[i].alt_flag) << i;
    }
  }
  // The left Alt stays Alt on any layout.
  win_sim::SetKeyboardLayoutHasAltGr(true);
  seen().clear();
  // TapKey gives a down and an up, two events, with no synthetic Ctrl before them.
  win_sim::TapKey(VK_LMENU);
  ASSERT_EQ(seen().size(), 2u);
  EXPECT_EQ(seen()[0].vk, static_cast<DWORD>(VK_LMENU));
}

// A hook that answers after the time it is told, on the desktop's clock, and swallows everything.
struct SlowHook {
  // Statics shared across threads because Proc is a plain function pointer; a test sets them
  // before typing.
  static DWORD& delay() {
    static DWORD d = 0;
    return d;
  }
  static int& calls() {
    static int c = 0;
    return c;
  }
  // Sleep advances the desktop's clock by delay, which is what the chain measures against the
  // timeout. The hook swallows every key it is given.
  static LRESULT CALLBACK Proc(int, WPARAM, LPARAM) {
    ++calls();
    Sleep(delay());
    return 1;
  }
};

TEST_F(KeyboardTest, HookThatAnswersLateIsRemovedAndTheKeyGoesToTheNextHook) {
  struct Case {
    const char* name;
    DWORD registry_timeout;  // 0: no value
    DWORD delay;
    bool removed;
  };
  // The default limit is 1000 ms, so 1000 is in time and 1001 is late. A registry value of 300
  // replaces it, making 300 in time and 301 late. A value above the maximum does not stretch the
  // limit, so 1001 ms is still late.
  const Case cases[] = {
      {"default, in time", 0, 1000, false},
      {"default, late", 0, 1001, true},
      {"registry value, in time", 300, 300, false},
      {"registry value, late", 300, 301, true},
      {"registry value above the maximum", 5000, 1001, true},
  };
  for (const Case& c : cases) {  // the cases without a registry value come first
    SCOPED_TRACE(c.name);
    seen().clear();
    // The registry value stays set for the rest of the loop, which is why the cases without one
    // run first.
    if (c.registry_timeout) {
      win_sim::SetRegistryDword(HKEY_CURRENT_USER, L"Control Panel\\Desktop",
                                L"LowLevelHooksTimeout", c.registry_timeout);
    }
    // Recorder is installed first, so the newer slow hook runs first, and Recorder sees the key
    // only if the slow hook is dropped.
    SetWindowsHookExA(WH_KEYBOARD_LL, Recorder, nullptr, 0);
    HHOOK slow = SetWindowsHookExA(WH_KEYBOARD_LL, SlowHook::Proc, nullptr, 0);
    SlowHook::delay() = c.delay;
    SlowHook::calls() = 0;

    const win_sim::KeyRecord first = win_sim::KeyDown('A');
    EXPECT_EQ(first.timed_out, c.removed);
    EXPECT_EQ(first.swallowed, !c.removed) << "a late answer counts for nothing";
    EXPECT_EQ(seen().size(), c.removed ? 1u : 0u) << "the key went to the next hook";
    // A late hook is dropped from the chain, leaving Recorder alone in it.
    ASSERT_EQ(win_sim::Hooks().size(), c.removed ? 1u : 2u);
    EXPECT_EQ(win_sim::Hooks()[0].hook == slow, !c.removed);

    // Removed silently: never called again, and its handle is no longer valid.
    SlowHook::delay() = 0;
    win_sim::KeyUp('A');
    // A removed hook was called only for the down; a kept one was called for the down and the up.
    EXPECT_EQ(SlowHook::calls(), c.removed ? 1 : 2);
    EXPECT_EQ(UnhookWindowsHookEx(slow), c.removed ? FALSE : TRUE);
    // Unhooks whatever remains so the next case starts with an empty chain.
    for (const win_sim::HookInfo& hook : win_sim::Hooks()) UnhookWindowsHookEx(hook.hook);
  }
}

TEST_F(KeyboardTest, HookOfABusyThreadTimesOutOnTheClock) {
  struct Case {
    const char* name;
    std::uint64_t busy_ms;
    bool removed;
  };
  const Case cases[] = {
      {"busy past the timeout", 5000, true},
      {"busy within the timeout", 300, false},
  };
  // Both cases use a 500 ms limit.
  win_sim::SetRegistryDword(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LowLevelHooksTimeout",
                            500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen().clear();
    SetWindowsHookExA(WH_KEYBOARD_LL, Recorder, nullptr, 0);
    std::promise<DWORD> installed;
    // The slow hook belongs to this thread. During BusyFor the thread takes no messages, so a
    // typed key has to wait on it.
    std::thread busy([&] {
      SetWindowsHookExA(WH_KEYBOARD_LL, SlowHook::Proc, nullptr, 0);
      installed.set_value(GetCurrentThreadId());
      win_sim::BusyFor(c.busy_ms);  // takes no messages meanwhile
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    });
    const DWORD busy_thread = installed.get_future().get();
    // Waits until the thread is inside BusyFor, so the key is typed while the thread is busy.
    ASSERT_TRUE(win_sim::WaitUntilBusy(busy_thread));
    SlowHook::delay() = 0;
    SlowHook::calls() = 0;
    const std::uint64_t start = win_sim::ClockMs();
    const win_sim::KeyRecord key = win_sim::KeyDown('A');
    // Past the timeout, the key waits exactly 500 ms and the hook is never called. Within it, the
    // key waits out the 300 ms of busy time, and then the hook swallows the key.
    EXPECT_EQ(win_sim::ClockMs() - start, c.removed ? 500u : c.busy_ms) << "the key waited";
    EXPECT_EQ(key.timed_out, c.removed);
    EXPECT_EQ(key.swallowed, !c.removed);
    EXPECT_EQ(SlowHook::calls(), c.removed ? 0 : 1);
    EXPECT_EQ(seen().size(), c.removed ? 1u : 0u) << "the next hook had the key";
    if (c.removed) {
      EXPECT_EQ(win_sim::Hooks().size(), 1u) << "removed while its thread lives";
    }
    // Moves the clock past the busy time, if the key's wait did not already, so BusyFor returns
    // and the thread drains its queue and exits.
    win_sim::AdvanceClock(c.busy_ms);  // ends the task, if the key did not
    busy.join();
    // A thread's hooks go when the thread ends, so only Recorder remains in either case.
    EXPECT_EQ(win_sim::Hooks().size(), 1u) << "the ended thread's hook is gone";
    for (const win_sim::HookInfo& hook : win_sim::Hooks()) UnhookWindowsHookEx(hook.hook);
  }
}

// Any thread (of any program) can post WM_QUIT to a hook's thread: its message loop ends, and the
// system removes the hook with the thread.
TEST_F(KeyboardTest, QuitPostedFromAnotherThreadEndsTheLoopAndTheHookWithIt) {
  std::promise<DWORD> installed;
  std::thread hook_thread([&] {
    MSG msg;
    // The PM_NOREMOVE peek gives the thread a message queue before its id is published, so the
    // later PostThreadMessageW has a queue to post to.
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    swallow().push_back(VK_TAB);
    SetWindowsHookExA(WH_KEYBOARD_LL, Recorder, nullptr, 0);
    installed.set_value(GetCurrentThreadId());
    // The hook is called only while this thread takes messages, and the loop ends when GetMessageW
    // returns 0 for WM_QUIT.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    }
    EXPECT_EQ(msg.message, WM_QUIT);
  });
  const DWORD thread_id = installed.get_future().get();
  EXPECT_TRUE(win_sim::KeyDown(VK_TAB).swallowed) << "the hook runs while its thread takes them";
  win_sim::KeyUp(VK_TAB);
  // Posted from a third thread, which shows the sender need not be the hook's own thread.
  std::thread([thread_id] { EXPECT_TRUE(PostThreadMessageW(thread_id, WM_QUIT, 0, 0)); }).join();
  hook_thread.join();
  EXPECT_TRUE(win_sim::Hooks().empty());
  // With its thread gone the hook is gone too, so Tab is no longer swallowed.
  EXPECT_FALSE(win_sim::KeyDown(VK_TAB).swallowed);
  win_sim::KeyUp(VK_TAB);
}

// Input a hook synthesizes comes after the event the hook is handling, as injected input, before
// the typing call returns.
TEST_F(KeyboardTest, InputSentFromAHookFollowsTheEventItHandles) {
  // Static so the captureless lambda can pass its own handle to CallNextHookEx.
  static HHOOK sender = nullptr;
  SetWindowsHookExA(WH_KEYBOARD_LL, Recorder, nullptr, 0);
  sender = SetWindowsHookExA(
      WH_KEYBOARD_LL,
      [](int code, WPARAM wparam, LPARAM lparam) -> LRESULT {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
        if (code == HC_ACTION && key->vkCode == 'A' && wparam == WM_KEYDOWN) {
          INPUT inputs[2] = {};
          inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
          inputs[0].ki.wVk = inputs[1].ki.wVk = 'B';
          inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
          // Both inputs are accepted, but they go through the chain only after this hook returns,
          // so Recorder has seen nothing yet.
          EXPECT_EQ(SendInput(2, inputs, static_cast<int>(sizeof(INPUT))), 2u);
          EXPECT_TRUE(seen().empty()) << "nothing of it before this hook answered";
          return 1;
        }
        return CallNextHookEx(sender, code, wparam, lparam);
      },
      nullptr, 0);
  // sender swallows A's down, so Recorder sees only the injected B's down and up.
  EXPECT_TRUE(win_sim::KeyDown('A').swallowed);
  ASSERT_EQ(seen().size(), 2u);
  EXPECT_EQ(seen()[0].vk, DWORD{'B'});
  EXPECT_EQ(seen()[0].flags & LLKHF_INJECTED, LLKHF_INJECTED);
  EXPECT_EQ(seen()[1].message, WPARAM{WM_KEYUP});
  const std::vector<win_sim::KeyRecord> log = win_sim::KeyLog();
  // The log holds A and then B's down and up, three records in all.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].vk, DWORD{'A'});
  EXPECT_EQ(log[1].vk, DWORD{'B'});
  // This record is refused, as is any call whose size argument is not sizeof(INPUT), and each
  // refused call returns 0.
  INPUT wrong = {};
  wrong.type = 0;
  EXPECT_EQ(SendInput(1, &wrong, static_cast<int>(sizeof(INPUT))), 0u);
  EXPECT_EQ(SendInput(1, &wrong, 3), 0u);
}

// While the clock follows real time, a hook is judged by the real time its thread takes: one whose
// thread takes no messages is removed once the timeout has passed, not after the safety net; one
// whose thread takes its messages is in time, while another thread waits with a far timer.
TEST_F(KeyboardTest, HookIsJudgedInRealTimeWhileTheClockFollowsIt) {
  struct Case {
    const char* name;
    bool takes_messages;
    DWORD registry_timeout;  // 0: the default of 1,000 ms
  };
  const Case cases[] = {
      {"its thread takes no messages", false, 100},
      {"its thread takes its messages", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case so the registry value, the clock mode and the threads from the previous
    // case do not carry over.
    win_sim::Reset();
    win_sim::SetClockFollowsRealTime(true);
    if (c.registry_timeout) {
      win_sim::SetRegistryDword(HKEY_CURRENT_USER, L"Control Panel\\Desktop",
                                L"LowLevelHooksTimeout", c.registry_timeout);
    }
    std::promise<DWORD> idler_ready;
    // The idler waits in GetMessageW with a 5-second timer pending, giving the clock another
    // thread to wait on; the key must not wait for it.
    std::thread idler([&] {
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the thread's queue
      SetTimer(nullptr, 0, 5000, nullptr);
      idler_ready.set_value(GetCurrentThreadId());
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      }
    });
    const DWORD idler_id = idler_ready.get_future().get();
    std::promise<DWORD> installed;
    std::promise<void> release;
    std::thread hook_thread([&] {
      SetWindowsHookExA(WH_KEYBOARD_LL, [](int, WPARAM, LPARAM) -> LRESULT { return 1; }, nullptr,
                        0);
      installed.set_value(GetCurrentThreadId());
      // When takes_messages is false, the thread blocks before its loop until released, so its
      // hook cannot be called.
      if (!c.takes_messages) release.get_future().wait();
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    });
    const DWORD hook_thread_id = installed.get_future().get();

    // Typed on another thread so this one can bound the wait and then release the blocked hook
    // thread.
    auto typed = std::async(std::launch::async, [] { return win_sim::KeyDown('A'); });
    // Far below the real-time safety net that a key waiting on nothing but it would reach.
    const bool answered = typed.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the key waited past its hook's timeout";
    // Lets the blocked hook thread reach its loop; when the thread never waited, setting the
    // promise has no effect.
    release.set_value();
    const win_sim::KeyRecord key = typed.get();
    EXPECT_EQ(key.timed_out, !c.takes_messages);
    EXPECT_EQ(key.swallowed, c.takes_messages);
    // A late hook is removed while its thread is still alive.
    EXPECT_EQ(win_sim::Hooks().size(), c.takes_messages ? 1u : 0u);

    // Both threads leave their GetMessageW loops on WM_QUIT, so the joins below return.
    PostThreadMessageW(hook_thread_id, WM_QUIT, 0, 0);
    PostThreadMessageW(idler_id, WM_QUIT, 0, 0);
    hook_thread.join();
    idler.join();
  }
}

TEST_F(KeyboardTest, InstallationErrors) {
  struct Case {
    int id;
    HOOKPROC proc;
    DWORD thread;
    DWORD error;
  };
  // WH_KEYBOARD (2) is refused as a filter, a null procedure is refused, and a low-level hook tied
  // to one thread is refused as global-only.
  const Case cases[] = {
      {2 /* WH_KEYBOARD */, Recorder, 0, ERROR_INVALID_HOOK_FILTER},
      {WH_KEYBOARD_LL, nullptr, 0, ERROR_INVALID_FILTER_PROC},
      {WH_KEYBOARD_LL, Recorder, GetCurrentThreadId(), ERROR_GLOBAL_ONLY_HOOK},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(SetWindowsHookExA(c.id, c.proc, nullptr, c.thread), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The forced failure applies only to the next install; the one after it succeeds and is the only
  // hook.
  win_sim::FailNextHookInstall(ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetWindowsHookExA(WH_KEYBOARD_LL, Recorder, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_NE(SetWindowsHookExA(WH_KEYBOARD_LL, Recorder, nullptr, 0), nullptr);
  EXPECT_TRUE(win_sim::Hooks().size() == 1);
}

TEST_F(KeyboardTest, HookRunsOnTheThreadThatInstalledIt) {
  std::promise<void> installed;
  std::atomic<DWORD> loop_thread{0};
  // Static so the captureless hook lambda can write to it.
  static std::atomic<DWORD> ran_on{0};
  ran_on = 0;
  std::thread loop([&] {
    loop_thread = GetCurrentThreadId();
    SetWindowsHookExA(
        WH_KEYBOARD_LL,
        [](int code, WPARAM w, LPARAM l) -> LRESULT {
          ran_on = GetCurrentThreadId();
          auto* key = reinterpret_cast<KBDLLHOOKSTRUCT*>(l);
          // Escape posts WM_QUIT to the hook's own thread, ending its loop, and the key is passed
          // on rather than swallowed.
          if (key->vkCode == VK_ESCAPE) PostQuitMessage(0);
          return key->vkCode == VK_SNAPSHOT ? 1 : CallNextHookEx(nullptr, code, w, l);
        },
        nullptr, 0);
    installed.set_value();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  });
  installed.get_future().wait();
  // Print Screen is swallowed, and the hook ran on the loop thread, not on the thread that typed
  // the key.
  EXPECT_TRUE(win_sim::KeyDown(VK_SNAPSHOT).swallowed);
  EXPECT_EQ(ran_on.load(), loop_thread.load());
  EXPECT_FALSE(win_sim::KeyDown(VK_ESCAPE).swallowed);
  loop.join();
  // The thread has ended, and its hook with it.
  auto record = win_sim::KeyDown(VK_SNAPSHOT);
  EXPECT_FALSE(record.swallowed);
  EXPECT_FALSE(record.timed_out);
  EXPECT_TRUE(win_sim::Hooks().empty());
}

}  // namespace
