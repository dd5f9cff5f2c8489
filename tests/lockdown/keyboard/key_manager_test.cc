#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/orvel_configuration.h"
#include "config/permissive_mode.h"
#include "lockdown/orvel_key_manager.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/sim/keyboard_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/windows.h"
#include "shell/foreign_message_log.h"
#include "tests/shell/root_window_fakes.h"
#include "tests/support/host_threads.h"
#include "tests/support/message_flood.h"
#include "tests/support/wait_until.h"

namespace {

using orvel_test::FakeMainContext;
using orvel_test::FakeMainMessageLoop;
using orvel_test::FakeRootWindow;

const char* const kKeyboardPermissions[] = {"AllowFunctionKeys", "AllowPrintScreen", "AllowAltKeys",
                                            "AllowMenuKeys", "AllowAltTab"};

// The configuration's keyboard permissions off (the defaults) and the mode set for the test.
void SetPolicy(bool permissive) {
  for (const char* name : kKeyboardPermissions)
    OrvelConfiguration::Instance().SetPermission(name, false);
  PermissiveModeFlag()->store(permissive);
}

CefRefPtr<client::RootWindow> MakeFakeWindow(bool, bool use_alloy_style) {
  return new FakeRootWindow(use_alloy_style);
}

class KeyManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    win_sim::Reset();
    // A flood of ignored messages that an earlier test began ends here, so that its lines do not
    // count for this test's.
    client::ForeignMessageLog::FlushAll();
    SetPolicy(false);
  }
  void TearDown() override {
    SetPolicy(true);
    win_sim::Reset();
  }

  // Whether the key-down of `vk` in the last typed sequence got through.
  static bool DownPassed(const std::vector<win_sim::KeyRecord>& keys, int vk) {
    for (const win_sim::KeyRecord& key : keys)
      if (!key.up && static_cast<int>(key.vk) == vk) return !key.swallowed;
    ADD_FAILURE() << "no key-down of " << vk;
    return false;
  }

  HINSTANCE instance_ = GetModuleHandleW(nullptr);
};

TEST_F(KeyManagerTest, CheckKeysInstallsOneHookAndRemovesIt) {
  cef_sim::ScopedLogCapture log;
  OrvelKeyManager keys(instance_);
  EXPECT_TRUE(keys.CheckKeys(false)) << "nothing to remove is fine";
  EXPECT_TRUE(win_sim::Hooks().empty());

  EXPECT_TRUE(keys.CheckKeys(true));
  EXPECT_TRUE(keys.CheckKeys(true));
  ASSERT_EQ(win_sim::Hooks().size(), 1u);
  EXPECT_EQ(win_sim::Hooks()[0].id, WH_KEYBOARD_LL);
  EXPECT_EQ(win_sim::Hooks()[0].module, instance_);
  EXPECT_TRUE(log.Contains("CheckKeys: [True]"));
  EXPECT_TRUE(log.Contains("CheckKeys: Already set to [True]"));

  EXPECT_TRUE(keys.CheckKeys(false));
  EXPECT_TRUE(log.Contains("CheckKeys: [False]"));
  EXPECT_TRUE(win_sim::Hooks().empty());
}

TEST_F(KeyManagerTest, FailedInstallationIsReportedAndNotRetried) {
  OrvelKeyManager keys(instance_);
  win_sim::FailNextHookInstall(ERROR_ACCESS_DENIED);
  EXPECT_FALSE(keys.CheckKeys(true));
  EXPECT_TRUE(win_sim::Hooks().empty());
  EXPECT_TRUE(keys.CheckKeys(true)) << "the next request installs it";
  EXPECT_EQ(win_sim::Hooks().size(), 1u);
}

// Whether its owner goes or the program ends, the filter leaves no hook and no thread behind.
// Shut down, it stays off: a late request cannot put the hook back.
TEST_F(KeyManagerTest, DestroyedOrShutDownFilterLeavesNoHookAndNoThread) {
  for (const bool destroy : {true, false}) {
    SCOPED_TRACE(destroy ? "destroyed" : "shut down");
    cef_sim::ScopedLogCapture log;
    auto keys = std::make_unique<OrvelKeyManager>(instance_);
    ASSERT_TRUE(keys->CheckKeys(true));
    ASSERT_EQ(win_sim::Hooks().size(), 1u);
    const DWORD hook_thread = win_sim::Hooks()[0].thread_id;
    if (destroy) {
      keys.reset();
      EXPECT_TRUE(log.Contains("OrvelKeyManager Teardown Complete"));
    } else {
      keys->Shutdown();
    }
    EXPECT_TRUE(win_sim::Hooks().empty());
    EXPECT_TRUE(orvel_test::ThreadEnds(hook_thread)) << "the filter's thread runs on";
    EXPECT_TRUE(DownPassed(win_sim::TypeChord({VK_MENU, VK_TAB}), VK_TAB));
    if (keys) {
      EXPECT_FALSE(keys->CheckKeys(true)) << "the filter stays off";
      EXPECT_TRUE(win_sim::Hooks().empty());
      EXPECT_TRUE(keys->CheckKeys(false));
      keys->Shutdown();
      keys.reset();
      EXPECT_TRUE(log.Contains("OrvelKeyManager Teardown Complete"));
    }
  }
}

// A Windows key pressed under the filter (swallowed, strict mode) is let go while the filter
// misses keys: switched off, or after the system removed its hook. Back on, the filter does not
// take Win for held: in permissive mode E is a plain E.
TEST_F(KeyManagerTest, KeysReleasedWhileTheFilterMissedThemAreNotTakenForHeld) {
  for (const bool system_removed : {false, true}) {
    SCOPED_TRACE(system_removed ? "the system removed the hook" : "the filter was off");
    PermissiveModeFlag()->store(false);
    OrvelKeyManager keys(instance_);
    ASSERT_TRUE(keys.CheckKeys(true));
    EXPECT_TRUE(win_sim::KeyDown(VK_LWIN).swallowed);
    if (system_removed) {
      ASSERT_TRUE(UnhookWindowsHookEx(win_sim::Hooks()[0].hook));
    } else {
      ASSERT_TRUE(keys.CheckKeys(false));
    }
    EXPECT_FALSE(win_sim::KeyUp(VK_LWIN).swallowed) << "nothing filters";
    ASSERT_TRUE(keys.CheckKeys(true));
    PermissiveModeFlag()->store(true);
    EXPECT_TRUE(DownPassed(win_sim::TapKey('E'), 'E'));
    EXPECT_TRUE(DownPassed(win_sim::TypeChord({VK_LWIN, 'H'}), 'H'));
    EXPECT_FALSE(DownPassed(win_sim::TypeChord({VK_LWIN, 'E'}), 'E')) << "a held Win still counts";
    EXPECT_TRUE(keys.CheckKeys(false));
  }
}

TEST_F(KeyManagerTest, SystemCombinationsAreSwallowedOnTheDesktop) {
  OrvelKeyManager keys(instance_);
  ASSERT_TRUE(keys.CheckKeys(true));

  EXPECT_FALSE(DownPassed(win_sim::TypeChord({VK_MENU, VK_TAB}), VK_TAB));
  EXPECT_FALSE(DownPassed(win_sim::TypeChord({VK_LWIN}), VK_LWIN));
  EXPECT_FALSE(DownPassed(win_sim::TypeChord({VK_CONTROL, VK_ESCAPE}), VK_ESCAPE));
  EXPECT_FALSE(DownPassed(win_sim::TapKey(VK_SNAPSHOT), VK_SNAPSHOT));
  EXPECT_FALSE(DownPassed(win_sim::TapKey(VK_F5), VK_F5));
  EXPECT_TRUE(DownPassed(win_sim::TapKey(VK_F8), VK_F8));
  EXPECT_TRUE(DownPassed(win_sim::TypeChord({VK_CONTROL, 'C'}), 'C'));
  EXPECT_TRUE(DownPassed(win_sim::TapKey('A'), 'A'));
}

TEST_F(KeyManagerTest, CtrlAltDeleteIsTheSystemsNotTheFilters) {
  cef_sim::ScopedLogCapture log;
  OrvelKeyManager keys(instance_);
  ASSERT_TRUE(keys.CheckKeys(true));
  const std::vector<win_sim::KeyRecord> chord = win_sim::TypeChord({VK_CONTROL, VK_MENU, VK_DELETE});
  EXPECT_TRUE(chord[2].secure_attention);
  EXPECT_FALSE(chord[2].swallowed);
  EXPECT_EQ(log.Count("IsCtrlAltDelPressed: true"), 1u) << "the hook saw only the key-up";
  EXPECT_TRUE(DownPassed(win_sim::TapKey('A'), 'A')) << "and typing goes on";
}

TEST_F(KeyManagerTest, LaunchKeysAreSwallowedInStrictModeAndVolumeKeysPass) {
  constexpr int kSleep = 0x5F, kBrowserBack = 0xA6, kBrowserHome = 0xAC, kVolumeUp = 0xAF;
  constexpr int kPlayPause = 0xB3, kLaunchMail = 0xB4, kLaunchApp1 = 0xB6, kLaunchApp2 = 0xB7;
  OrvelKeyManager keys(instance_);
  ASSERT_TRUE(keys.CheckKeys(true));
  for (bool permissive : {false, true}) {
    SCOPED_TRACE(permissive ? "permissive" : "strict");
    PermissiveModeFlag()->store(permissive);
    for (int vk : {kSleep, kBrowserBack, kBrowserHome, kLaunchMail, kLaunchApp1, kLaunchApp2})
      EXPECT_EQ(DownPassed(win_sim::TapKey(vk), vk), permissive) << vk;
    for (int vk : {kVolumeUp, kPlayPause}) EXPECT_TRUE(DownPassed(win_sim::TapKey(vk), vk)) << vk;
  }
}

TEST_F(KeyManagerTest, ReleasingOneWindowsKeyLeavesTheOtherHeld) {
  PermissiveModeFlag()->store(true);
  OrvelKeyManager keys(instance_);
  ASSERT_TRUE(keys.CheckKeys(true));
  win_sim::KeyDown(VK_LWIN);
  win_sim::TapKey(VK_RWIN);
  for (int vk : {VK_TAB, int{'D'}, int{'R'}}) EXPECT_FALSE(DownPassed(win_sim::TapKey(vk), vk)) << vk;
  win_sim::KeyUp(VK_LWIN);
  EXPECT_TRUE(DownPassed(win_sim::TapKey('R'), 'R'));
}

TEST_F(KeyManagerTest, AltGrCharactersPassOnAnAltGrLayout) {
  win_sim::SetKeyboardLayoutHasAltGr(true);
  OrvelKeyManager keys(instance_);
  ASSERT_TRUE(keys.CheckKeys(true));
  // @ { [ and the euro sign on a German layout.
  for (int vk : {'Q', '7', '8', 'E'})
    EXPECT_TRUE(DownPassed(win_sim::TypeChord({VK_RMENU, vk}), vk)) << vk;
  EXPECT_FALSE(DownPassed(win_sim::TypeChord({VK_CONTROL, VK_MENU, 'Q'}), 'Q'));
  EXPECT_FALSE(DownPassed(win_sim::TypeChord({VK_CONTROL, VK_RMENU, 'Q'}), 'Q'));
  for (int vk : {VK_TAB, VK_ESCAPE, VK_SPACE})
    EXPECT_FALSE(DownPassed(win_sim::TypeChord({VK_RMENU, vk}), vk)) << vk;
}

TEST_F(KeyManagerTest, FilterGetsTheKeyWhenANewerHookAnswersLate) {
  static HHOOK slow = nullptr;
  OrvelKeyManager keys(instance_);
  ASSERT_TRUE(keys.CheckKeys(true));
  slow = SetWindowsHookExA(
      WH_KEYBOARD_LL,
      [](int code, WPARAM wparam, LPARAM lparam) -> LRESULT {
        Sleep(1500);
        return CallNextHookEx(slow, code, wparam, lparam);
      },
      nullptr, 0);
  win_sim::KeyDown(VK_MENU);
  const win_sim::KeyRecord tab = win_sim::KeyDown(VK_TAB);
  win_sim::KeyUp(VK_TAB);
  win_sim::KeyUp(VK_MENU);
  EXPECT_TRUE(tab.swallowed);
  ASSERT_EQ(win_sim::Hooks().size(), 1u);
  EXPECT_NE(win_sim::Hooks()[0].hook, slow);
}

// Windows drops a hook that does not answer within its timeout (1,000 ms), without notice. The
// thread that asked for the filter is busy for two seconds (a long page load, a modal box): the
// filter still answers, so Alt+Tab stays swallowed then and afterwards.
TEST_F(KeyManagerTest, FilterSurvivesABusyThreadThatInstalledIt) {
  OrvelKeyManager keys(instance_);
  std::promise<DWORD> installed;
  std::thread ui([&] {
    EXPECT_TRUE(keys.CheckKeys(true));
    installed.set_value(GetCurrentThreadId());
    win_sim::BusyFor(2000);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  });
  const DWORD ui_thread = installed.get_future().get();
  ASSERT_TRUE(win_sim::WaitUntilBusy(ui_thread));

  const std::vector<win_sim::KeyRecord> chord = win_sim::TypeChord({VK_MENU, VK_TAB});
  EXPECT_FALSE(DownPassed(chord, VK_TAB));
  for (const win_sim::KeyRecord& key : chord) EXPECT_FALSE(key.timed_out);
  win_sim::AdvanceClock(2000);
  ui.join();

  ASSERT_EQ(win_sim::Hooks().size(), 1u);
  EXPECT_FALSE(DownPassed(win_sim::TypeChord({VK_MENU, VK_TAB}), VK_TAB)) << "and afterwards";
  EXPECT_TRUE(keys.CheckKeys(false));
  EXPECT_TRUE(win_sim::Hooks().empty());
  EXPECT_TRUE(DownPassed(win_sim::TypeChord({VK_MENU, VK_TAB}), VK_TAB)) << "filter off";
}

// Any program can list the filter's thread and post it WM_QUIT, as often as it likes. The filter
// stays on, on the same thread, until it is switched off itself; the flood writes its first
// message and its total, not a line each.
TEST_F(KeyManagerTest, QuitPostedByAnotherProgramLeavesTheFilterOn) {
  constexpr int kQuits = 1000;
  cef_sim::ScopedLogCapture log;
  OrvelKeyManager keys(instance_);
  ASSERT_TRUE(keys.CheckKeys(true));
  ASSERT_EQ(win_sim::Hooks().size(), 1u);
  const DWORD hook_thread = win_sim::Hooks()[0].thread_id;
  std::thread([hook_thread] {
    for (int i = 0; i < kQuits; ++i) EXPECT_TRUE(PostThreadMessageW(hook_thread, WM_QUIT, 7, 0));
    EXPECT_TRUE(PostThreadMessageW(hook_thread, WM_APP, 0, 0)) << "the filter's own wake-up too";
  }).join();

  // The next check is answered by the same thread, which reads its mailbox at every message it
  // takes (a quit included), and finds its hook still in place.
  EXPECT_TRUE(keys.CheckKeys(true));
  EXPECT_TRUE(log.Contains("Keyboard filter: ignored a WM_QUIT that it did not post (code 7)",
                           cef_logging::LOGGING_WARNING));
  EXPECT_TRUE(log.Contains("CheckKeys: Already set to [True]"));
  // It may have answered with quits still queued. Once it has taken them all, the flood is still
  // under way (the clock stood still) until the program's end ends it.
  ASSERT_TRUE(win_sim::WaitUntilIdle(hook_thread));
  EXPECT_EQ(log.Count("Keyboard filter: ignored a WM_QUIT"), 1u);
  client::ForeignMessageLog::FlushAll();
  EXPECT_TRUE(log.Contains("Keyboard filter: ignored a WM_QUIT that it did not post: the flood "
                           "ended after " + std::to_string(kQuits) + " message(s)"));
  EXPECT_EQ(log.Count("Keyboard filter: ignored a WM_QUIT"), 2u);
  ASSERT_EQ(win_sim::Hooks().size(), 1u);
  EXPECT_EQ(win_sim::Hooks()[0].thread_id, hook_thread);
  EXPECT_FALSE(DownPassed(win_sim::TypeChord({VK_MENU, VK_TAB}), VK_TAB));

  EXPECT_TRUE(keys.CheckKeys(false));
  EXPECT_TRUE(win_sim::Hooks().empty());
  EXPECT_TRUE(DownPassed(win_sim::TypeChord({VK_MENU, VK_TAB}), VK_TAB)) << "filter off";
}

// Another program of the same user keeps the filter's thread's queue full while that thread is
// held up inside its hook (a key), so that the renewal's wake-up is refused before the thread can
// read its mailbox: the renewal waits for the thread's next message rather than failing, and the
// filter stays on. It is switched off all the same while the flood lasts.
TEST_F(KeyManagerTest, RenewalAndStopWorkWhileAnotherProgramFillsTheFiltersQueue) {
  cef_sim::ScopedLogCapture log;
  win_sim::SetPostQuota(32);
  OrvelKeyManager keys(instance_);
  ASSERT_TRUE(keys.CheckKeys(true));
  ASSERT_EQ(win_sim::Hooks().size(), 1u);
  const DWORD hook_thread = win_sim::Hooks()[0].thread_id;

  // The hook holds its thread until the renewal has logged the refused wake-up.
  std::atomic<bool> held{false}, refused{false};
  const cef_sim::LogSink capture = cef_sim::SetLogSink(nullptr);
  cef_sim::SetLogSink([&](const cef_sim::LogRecord& record) {
    capture(record);
    if (record.message.starts_with("CheckKeys: the keyboard filter's")) refused = true;
    if (record.message.starts_with("LowLevelKeyboardProc: nCode") && !held.exchange(true)) {
      const auto limit = std::chrono::steady_clock::now() + orvel_test::kSafetyLimit;
      while (!refused && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    }
  });
  std::thread typist([] { win_sim::TapKey('A'); });
  ASSERT_TRUE(orvel_test::WaitUntil([&] { return held.load(); }));
  orvel_test::MessageFlood flood(hook_thread);
  ASSERT_TRUE(flood.WaitUntilFull());

  EXPECT_TRUE(keys.CheckKeys(true));
  typist.join();
  cef_sim::SetLogSink(capture);
  EXPECT_TRUE(held);
  EXPECT_TRUE(log.Contains("CheckKeys: the keyboard filter's queue is full (error 1816)",
                           cef_logging::LOGGING_WARNING));
  EXPECT_TRUE(log.Contains("CheckKeys: Already set to [True]"));
  ASSERT_EQ(win_sim::Hooks().size(), 1u);
  EXPECT_EQ(win_sim::Hooks()[0].thread_id, hook_thread);

  EXPECT_TRUE(keys.CheckKeys(false));
  EXPECT_TRUE(win_sim::Hooks().empty());
  EXPECT_TRUE(orvel_test::ThreadEnds(hook_thread));
  EXPECT_TRUE(flood.running());
  flood.Stop();
}

// Windows removes a hook that answered late without notice. The next check installs it again
// rather than taking the old handle for a hook.
TEST_F(KeyManagerTest, HookRemovedForAnsweringLateComesBackAtTheNextCheck) {
  cef_sim::ScopedLogCapture log;
  OrvelKeyManager keys(instance_);
  ASSERT_TRUE(keys.CheckKeys(true));
  {
    // The filter's thread is held up once, inside the hook, past the hook timeout.
    static std::atomic<bool> held_up{false};
    held_up = false;
    const cef_sim::LogSink previous = cef_sim::SetLogSink([](const cef_sim::LogRecord& record) {
      if (record.message.starts_with("LowLevelKeyboardProc: nCode") && !held_up.exchange(true))
        Sleep(1500);
    });
    const win_sim::KeyRecord key = win_sim::KeyDown('A');
    cef_sim::SetLogSink(previous);
    ASSERT_TRUE(key.timed_out);
    win_sim::KeyUp('A');
  }
  ASSERT_TRUE(win_sim::Hooks().empty()) << "the system removed it";
  EXPECT_TRUE(DownPassed(win_sim::TypeChord({VK_MENU, VK_TAB}), VK_TAB)) << "nothing filters";

  EXPECT_TRUE(keys.CheckKeys(true));
  EXPECT_FALSE(log.Contains("CheckKeys: Already set to [True]"));
  EXPECT_TRUE(
      log.Contains("CheckKeys: the system had removed the keyboard hook; installed it again",
                   cef_logging::LOGGING_WARNING));
  ASSERT_EQ(win_sim::Hooks().size(), 1u);
  EXPECT_FALSE(DownPassed(win_sim::TypeChord({VK_MENU, VK_TAB}), VK_TAB));
  EXPECT_TRUE(keys.CheckKeys(false));
  EXPECT_TRUE(win_sim::Hooks().empty());
}

// Win pressed in permissive mode and held while the page asks for strict mode: no key combines
// with it, and its release reaches the system, which would otherwise hold Win for good.
TEST_F(KeyManagerTest, WindowsKeyHeldIntoStrictModeCombinesWithNothingAndIsReleased) {
  PermissiveModeFlag()->store(true);
  OrvelKeyManager keys(instance_);
  ASSERT_TRUE(keys.CheckKeys(true));
  EXPECT_FALSE(win_sim::KeyDown(VK_LWIN).swallowed);
  PermissiveModeFlag()->store(false);
  win_sim::ClearKeyLog();
  for (int vk : {int{'D'}, int{'R'}, VK_TAB}) win_sim::TapKey(vk);
  win_sim::KeyUp(VK_LWIN);
  win_sim::TapKey('E');

  std::vector<std::pair<DWORD, bool>> through;
  for (const win_sim::KeyRecord& key : win_sim::KeysThrough()) through.emplace_back(key.vk, key.up);
  // In place of Win's release: the mask key, so that the shell opens no Start menu, then the
  // release. E is a plain E again.
  const std::vector<std::pair<DWORD, bool>> expected = {
      {0xE8, false}, {0xE8, true}, {VK_LWIN, true}, {'E', false}, {'E', true}};
  EXPECT_EQ(through, expected);
  EXPECT_TRUE(win_sim::KeysThrough()[2].flags & LLKHF_INJECTED) << "the filter sent it";
  EXPECT_EQ(GetAsyncKeyState(VK_LWIN), 0) << "the system holds no Windows key";
}

TEST_F(KeyManagerTest, AltTappedThenSpaceLosesOnlyThatSpace) {
  OrvelKeyManager keys(instance_);
  ASSERT_TRUE(keys.CheckKeys(true));
  win_sim::TapKey(VK_MENU);
  const std::vector<win_sim::KeyRecord> first = win_sim::TapKey(VK_SPACE);
  EXPECT_TRUE(first[0].swallowed);
  EXPECT_FALSE(first[1].swallowed) << "its key-up goes through";
  EXPECT_TRUE(DownPassed(win_sim::TapKey(VK_SPACE), VK_SPACE));
}

TEST_F(KeyManagerTest, PermissionsAndModeAreReadAtEveryKey) {
  OrvelKeyManager keys(instance_);
  ASSERT_TRUE(keys.CheckKeys(true));
  EXPECT_FALSE(DownPassed(win_sim::TypeChord({VK_MENU, VK_TAB}), VK_TAB));

  OrvelConfiguration::Instance().SetPermission("AllowAltTab", true);
  EXPECT_TRUE(DownPassed(win_sim::TypeChord({VK_MENU, VK_TAB}), VK_TAB));
  OrvelConfiguration::Instance().SetPermission("AllowAltTab", false);

  PermissiveModeFlag()->store(true);
  EXPECT_TRUE(DownPassed(win_sim::TypeChord({VK_MENU, VK_TAB}), VK_TAB));
  EXPECT_TRUE(DownPassed(win_sim::TypeChord({VK_LWIN}), VK_LWIN));
  EXPECT_TRUE(DownPassed(win_sim::TypeChord({VK_LWIN, 'H'}), 'H'));
  cef_sim::ScopedLogCapture log;
  EXPECT_FALSE(DownPassed(win_sim::TypeChord({VK_LWIN, 'E'}), 'E'));
  EXPECT_TRUE(log.Contains("LowLevelKeyboardProc: Skipping non-whitelisted Win combo key "));
  EXPECT_TRUE(log.Contains("LowLevelKeyboardProc: nCode: 0, wParam: 256, lParam: 0x"));
}

TEST_F(KeyManagerTest, OtherHookCodesGoToTheNextHook) {
  cef_sim::ScopedLogCapture log;
  KBDLLHOOKSTRUCT record = {};
  record.vkCode = VK_TAB;
  record.flags = LLKHF_ALTDOWN;
  EXPECT_EQ(LowLevelKeyboardProc(1, WM_SYSKEYDOWN, reinterpret_cast<LPARAM>(&record)), 0);
  EXPECT_TRUE(log.Contains("LowLevelKeyboardProc: nCode: 1, wParam: 260, lParam: 0x"));
  EXPECT_FALSE(log.Contains("AllowMiscKeyStrokes"));
  EXPECT_EQ(LowLevelKeyboardProc(HC_ACTION, WM_CHAR, reinterpret_cast<LPARAM>(&record)), 0);
}

// Alt+F4 closes every window, forced, on the main loop after the key: never inside the hook.
class AltF4Test : public KeyManagerTest {
 protected:
  void SetUp() override {
    KeyManagerTest::SetUp();
    client::SetRootWindowFactoryForTesting(&MakeFakeWindow);
    auto config = client::RootWindowConfigPtr(new client::RootWindowConfig());
    CefRefPtr<client::RootWindow> window =
        context_.GetRootWindowManager()->CreateRootWindow(std::move(config));
    window_ = static_cast<FakeRootWindow*>(window.get());
    window_->destroy_on_close = false;
  }
  void TearDown() override {
    window_->ReportDestroyed();
    window_ = nullptr;
    cef_sim::RunUntilIdle();
    client::SetRootWindowFactoryForTesting(nullptr);
    KeyManagerTest::TearDown();
  }

  cef_sim::ScopedEngineThreads threads_;
  FakeMainMessageLoop loop_;
  FakeMainContext context_{false};
  CefRefPtr<FakeRootWindow> window_;
};

TEST_F(AltF4Test, KeyDownRepeatAndKeyUpCloseAllWindowsOnceAfterTheHook) {
  OrvelKeyManager keys(instance_);
  ASSERT_TRUE(keys.CheckKeys(true));
  cef_sim::ScopedLogCapture log;
  win_sim::KeyDown(VK_MENU);
  EXPECT_TRUE(win_sim::KeyDown(VK_F4).swallowed);
  EXPECT_TRUE(win_sim::KeyDown(VK_F4).swallowed) << "auto-repeat";
  EXPECT_TRUE(win_sim::KeyUp(VK_F4).swallowed);
  win_sim::KeyUp(VK_MENU);
  EXPECT_EQ(log.Count("AllowFunctionKeyStrokes: Alt-F4 KeyPressed: allow: [true]"), 3u);
  EXPECT_TRUE(window_->closes.empty()) << "the hook returned before any window closed";

  cef_sim::RunUntilIdle();
  EXPECT_EQ(window_->closes, std::vector<bool>{true});

  // A later Alt+F4 asks again.
  win_sim::TypeChord({VK_MENU, VK_F4});
  cef_sim::RunUntilIdle();
  EXPECT_EQ(window_->closes, (std::vector<bool>{true, true}));
}

TEST_F(AltF4Test, StillSwallowedWhenFunctionKeysAreAllowed) {
  OrvelConfiguration::Instance().SetPermission("AllowFunctionKeys", true);
  OrvelKeyManager keys(instance_);
  ASSERT_TRUE(keys.CheckKeys(true));
  EXPECT_TRUE(DownPassed(win_sim::TapKey(VK_F5), VK_F5));
  EXPECT_FALSE(DownPassed(win_sim::TypeChord({VK_MENU, VK_F4}), VK_F4));
  cef_sim::RunUntilIdle();
  EXPECT_EQ(window_->closes, std::vector<bool>{true});
}

}  // namespace
