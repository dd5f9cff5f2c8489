// CheckKeys is called from the main loop's thread and from the engine's UI thread: its hook handle
// is guarded. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "config/orvel_configuration.h"
#include "config/permissive_mode.h"
#include "lockdown/orvel_key_manager.h"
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
