// CheckKeys is called from the main loop's thread and from the engine's UI thread: its hook handle
// is guarded. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "config/orvel_configuration.h"
#include "config/permissive_mode.h"
#include "lockdown/orvel_key_manager.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/sim/keyboard_sim.h"
#include "platform/win/sim/win_sim.h"

namespace {

TEST(CheckKeysRaceTest, ConcurrentRequestsInstallOneHook) {
  win_sim::Reset();
  OrvelKeyManager keys(GetModuleHandleW(nullptr));
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([&] {
        ++ready;
        while (ready.load() < 4) {
        }
        EXPECT_TRUE(keys.CheckKeys(true));
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(win_sim::Hooks().size(), 1u) << "round " << round;
    EXPECT_TRUE(keys.CheckKeys(false));
    EXPECT_TRUE(win_sim::Hooks().empty());
  }
  win_sim::Reset();
}

// The program ends (its main thread shuts the filter down) while the engine's UI thread still asks
// for the filter: once the shut-down has returned, no hook is left and none comes back.
TEST(CheckKeysRaceTest, ShutdownWhileOtherThreadsAskForTheFilter) {
  win_sim::Reset();
  OrvelKeyManager keys(GetModuleHandleW(nullptr));
  ASSERT_TRUE(keys.CheckKeys(true));
  std::atomic<bool> shut_down{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&] {
      while (!shut_down.load()) keys.CheckKeys(true);
      EXPECT_FALSE(keys.CheckKeys(true)) << "a request after the shut-down is refused";
    });
  }
  keys.Shutdown();
  shut_down = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(win_sim::Hooks().empty());
  win_sim::Reset();
}

// Another program posts WM_QUIT and the filter's wake-up to the filter's thread while the filter
// renews its hook and keys arrive: the filter stays on, on its one thread, until it is switched
// off.
TEST(CheckKeysRaceTest, QuitsPostedByAnotherProgramWhileTheHookIsRenewed) {
  win_sim::Reset();
  cef_sim::ScopedLogCapture log(cef_logging::LOGGING_WARNING);
  PermissiveModeFlag()->store(false);
  OrvelKeyManager keys(GetModuleHandleW(nullptr));
  ASSERT_TRUE(keys.CheckKeys(true));
  const DWORD hook_thread = win_sim::Hooks()[0].thread_id;
  std::thread other_program([hook_thread] {
    for (int i = 0; i < 200; ++i) {
      EXPECT_TRUE(PostThreadMessageW(hook_thread, WM_QUIT, 0, 0));
      EXPECT_TRUE(PostThreadMessageW(hook_thread, WM_APP, 0, 0));
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 50; ++i) {
    EXPECT_TRUE(keys.CheckKeys(true));
    EXPECT_TRUE(win_sim::TypeChord({VK_MENU, VK_TAB})[1].swallowed) << i;
  }
  other_program.join();
  ASSERT_EQ(win_sim::Hooks().size(), 1u);
  EXPECT_EQ(win_sim::Hooks()[0].thread_id, hook_thread);
  EXPECT_TRUE(keys.CheckKeys(false));
  EXPECT_TRUE(win_sim::Hooks().empty());
  PermissiveModeFlag()->store(true);
  win_sim::Reset();
}

// The page switches the mode while the student presses Win with other keys: whichever mode each
// key meets, the system is left holding no key.
TEST(KeyPolicyRaceTest, NoKeyStaysHeldWhileTheModeChanges) {
  win_sim::Reset();
  OrvelConfiguration::Instance();
  OrvelKeyManager keys(GetModuleHandleW(nullptr));
  ASSERT_TRUE(keys.CheckKeys(true));
  std::atomic<bool> done{false};
  std::thread page([&] {
    for (int i = 0; !done.load(); ++i) PermissiveModeFlag()->store(i % 2 == 0);
  });
  for (int i = 0; i < 200; ++i) {
    const int win = i % 2 ? VK_LWIN : VK_RWIN;
    win_sim::KeyDown(win);
    win_sim::TapKey('D');
    win_sim::TypeChord({VK_MENU, VK_TAB});
    win_sim::KeyUp(win);
  }
  done = true;
  page.join();
  for (int vk : {VK_LWIN, VK_RWIN, VK_LMENU, int{VK_TAB}, int{'D'}})
    EXPECT_EQ(GetAsyncKeyState(vk), 0) << vk;
  EXPECT_TRUE(keys.CheckKeys(false));
  PermissiveModeFlag()->store(true);
  win_sim::Reset();
}

// The hook reads the permissions and the mode while the engine's UI thread changes them.
TEST(KeyPolicyRaceTest, HookReadsWhileTheUiThreadWrites) {
  win_sim::Reset();
  OrvelConfiguration::Instance();
  OrvelKeyManager keys(GetModuleHandleW(nullptr));
  ASSERT_TRUE(keys.CheckKeys(true));  // the hook runs on the filter's own thread
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; !done.load(); ++i) {
      OrvelConfiguration::Instance().SetPermission("AllowAltTab", i % 2 == 0);
      OrvelConfiguration::Instance().SetPermission("AllowFunctionKeys", i % 3 == 0);
      PermissiveModeFlag()->store(i % 5 == 0);
    }
  });
  for (int i = 0; i < 300; ++i) {
    win_sim::TypeChord({VK_MENU, VK_TAB});
    win_sim::TapKey(VK_F5);
    win_sim::TypeChord({VK_LWIN, 'E'});
  }
  done = true;
  writer.join();
  EXPECT_TRUE(keys.CheckKeys(false));
  OrvelConfiguration::Instance().SetPermission("AllowAltTab", false);
  OrvelConfiguration::Instance().SetPermission("AllowFunctionKeys", false);
  PermissiveModeFlag()->store(true);
  win_sim::Reset();
}

}  // namespace
