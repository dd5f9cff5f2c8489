// The keyboard filter in the running program: RunMain with renderer children (this executable
// again) running the program's page bridge, the testing application switching modes and sending
// its security details through it, keys fed to the simulated keyboard and read back where the
// system got them; and however the program ends, the filter ends before RunMain returns. Each step
// runs when the renderer reports the page it waits for: a page commits after every message sent
// before it was handled (no waiting on time).
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/permissive_mode.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/sim/keyboard_sim.h"
#include "platform/win/sim/runtime_sim.h"
#include "platform/win/sim/system_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "tests/support/fresh_process.h"
#include "tests/support/host_threads.h"
#include "tests/support/lockdown_expectations.h"
#include "tests/support/other_program.h"
#include "tests/support/run_main_site.h"

namespace {

constexpr char kLoader[] = "https://www.orvelcorvane.com/loader/";
constexpr char kCheck[] = "https://www.orvelcorvane.com/loader/check.html";

// The application's page: each button makes its request through the natives.
std::string ApplicationPage(const std::string& title) {
  return "<html><head><title>" + title + R"(</title></head><body>
<button id="strict">Strict</button>
<button id="alt-tab-on">Alt+Tab allowed</button>
<button id="alt-tab-off">Alt+Tab refused</button>
<a id="next" href="check.html">Next</a>
<button id="quit">Finish</button>
<script>
  var ORVEL = {eventBridge: {receiver: {emit: function () {}, register: function () {}}}};
  function on(id, action) { document.getElementById(id).onclick = action; }
  function send(event, payload) { ORVEL_native.emit({event: event, payload: payload}); }
  // The key in lower case: only then does its change reach the keyboard filter.
  function details(altTab) {
    return JSON.stringify({allowalttab: altTab, validUrlPrefix: ['https://www.orvelcorvane.com/']});
  }
  on('strict', function () { send('mode', JSON.stringify({permissive: false})); });
  on('alt-tab-on', function () { send('SecurityDetails', details(true)); });
  on('alt-tab-off', function () { send('SecurityDetails', details(false)); });
  on('quit', function () { ORVEL_native.quit(0); });
</script></body></html>)";
}

// What reached the programs since the log was cleared: each key with true for its release.
std::vector<std::pair<DWORD, bool>> KeysThrough() {
  std::vector<std::pair<DWORD, bool>> through;
  for (const win_sim::KeyRecord& key : win_sim::KeysThrough()) through.emplace_back(key.vk, key.up);
  return through;
}

// Another program (another thread) posts to the filter's thread.
void PostFromAnotherProgram(DWORD thread_id, UINT message) {
  std::thread([=] { EXPECT_TRUE(PostThreadMessageW(thread_id, message, 0, 0)); }).join();
}

class KeyboardProgramTest : public orvel_test::RunMainSiteTest {
 protected:
  void SetUp() override {
    if (!orvel_test::InFreshProcessChild()) return;
    SetUpSite(kLoader);
    cef_sim::SetSitePage(kLoader, ApplicationPage("Test"));
    cef_sim::SetSitePage(kCheck, ApplicationPage("Check"));
  }

  // The first step: the application shows, in the mode the run starts in.
  Step Loaded(std::function<void(int browser_id)> action) {
    return [this, action](const cef_sim::RendererPageReport& page) {
      if (page.url != kLoader) return false;
      browser_id_ = page.browser_id;
      action(browser_id_);
      return true;
    };
  }
  Step OnCheckPage(std::function<void(int browser_id)> action) {
    return [this, action](const cef_sim::RendererPageReport& page) {
      if (page.browser_id != browser_id_ || page.url != kCheck) return false;
      action(browser_id_);
      return true;
    };
  }
  static void Click(int browser_id, std::initializer_list<const char*> ids) {
    for (const char* id : ids) EXPECT_TRUE(cef_sim::FireClick(browser_id, id)) << id;
  }
  static void EndTest() { orvel_test::Manager()->CloseAllWindows(true); }

  int browser_id_ = 0;
};

// The student holds left Win from permissive mode into strict mode and presses D, R and Tab with
// it: none reaches the system. Win's release does, behind a key that keeps the Start menu shut,
// so E afterwards is a plain E.
TEST_F(KeyboardProgramTest, WindowsKeyHeldIntoStrictModeCombinesWithNothingAndIsReleased) {
  RUN_IN_FRESH_PROCESS();
  RunSteps({
      Loaded([](int browser_id) {
        EXPECT_TRUE(ReadFlag(PermissiveModeFlag())) << "the run starts permissive";
        EXPECT_FALSE(win_sim::KeyDown(VK_LWIN).swallowed);
        Click(browser_id, {"strict", "next"});
      }),
      OnCheckPage([](int) {
        ASSERT_FALSE(ReadFlag(PermissiveModeFlag()));
        win_sim::ClearKeyLog();
        for (int vk : {int{'D'}, int{'R'}, VK_TAB}) win_sim::TapKey(vk);
        win_sim::KeyUp(VK_LWIN);
        win_sim::TapKey('E');
        // In place of Win's release: the mask key (the shell opens no Start menu), the release.
        const std::vector<std::pair<DWORD, bool>> expected = {
            {0xE8, false}, {0xE8, true}, {VK_LWIN, true}, {'E', false}, {'E', true}};
        EXPECT_EQ(KeysThrough(), expected);
        EXPECT_EQ(GetAsyncKeyState(VK_LWIN), 0) << "the system holds no Windows key";
        EndTest();
      }),
  });
}

// In strict mode another program posts WM_QUIT to the filter's thread. The thread goes on; the
// next checks (the application's security details) find the hook in place, and Alt+Tab stays
// swallowed.
TEST_F(KeyboardProgramTest, QuitPostedToTheFilterThreadLeavesTheFilterOn) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::ScopedLogCapture log(cef_logging::LOGGING_WARNING);
  DWORD hook_thread = 0;
  RunSteps({
      Loaded([](int browser_id) { Click(browser_id, {"strict", "next"}); }),
      OnCheckPage([&](int browser_id) {
        ASSERT_FALSE(ReadFlag(PermissiveModeFlag()));
        ASSERT_EQ(win_sim::Hooks().size(), 1u);
        hook_thread = win_sim::Hooks()[0].thread_id;
        PostFromAnotherProgram(hook_thread, WM_QUIT);
        Click(browser_id, {"alt-tab-on", "alt-tab-off", "next"});
      }),
      OnCheckPage([&](int) {
        EXPECT_EQ(log.Count("Change callback fired for key: allowalttab"), 3u)
            << "at the start and twice after the quit";
        EXPECT_TRUE(log.Contains("Keyboard filter: ignored a WM_QUIT that it did not post"));
        ASSERT_EQ(win_sim::Hooks().size(), 1u);
        EXPECT_EQ(win_sim::Hooks()[0].thread_id, hook_thread);
        EXPECT_FALSE(orvel_test::AltTabPasses());
        EndTest();
      }),
  });
}

// Windows removes a hook that answered late, without notice (the removal is done here as the
// system does it). The next check, at the application's next security details, installs it again.
TEST_F(KeyboardProgramTest, HookTheSystemRemovedComesBackAtTheNextCheck) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::ScopedLogCapture log(cef_logging::LOGGING_WARNING);
  RunSteps({
      Loaded([](int browser_id) { Click(browser_id, {"strict", "next"}); }),
      OnCheckPage([&](int browser_id) {
        ASSERT_FALSE(ReadFlag(PermissiveModeFlag()));
        ASSERT_EQ(win_sim::Hooks().size(), 1u);
        ASSERT_TRUE(UnhookWindowsHookEx(win_sim::Hooks()[0].hook));
        EXPECT_TRUE(orvel_test::AltTabPasses()) << "nothing filters meanwhile";
        Click(browser_id, {"alt-tab-on", "alt-tab-off", "next"});
      }),
      OnCheckPage([&](int) {
        EXPECT_TRUE(log.Contains(
            "CheckKeys: the system had removed the keyboard hook; installed it again",
            cef_logging::LOGGING_WARNING));
        EXPECT_EQ(win_sim::Hooks().size(), 1u);
        EXPECT_FALSE(orvel_test::AltTabPasses());
        EndTest();
      }),
  });
}

// How the program ends while the filter runs in strict mode.
enum class WayOut {
  kPageQuits,       // the application's Finish, through the page bridge
  kEndTask,         // the system's End task: another program sends WM_CLOSE to the test's window
  kDetectionFails,  // capture detection cannot start once the filter is on: the failure box, then
                    // every window closes
};

struct EndCase {
  const char* name;
  const wchar_t* switches;
  WayOut way_out;
};

class KeyboardFilterEndTest : public KeyboardProgramTest,
                              public testing::WithParamInterface<EndCase> {
 protected:
  void TearDown() override {
    other_program_.Join();
    if (orvel_test::InFreshProcessChild()) {
      win_sim::FailRuntimeCall(win_sim::RuntimeCall::kGetIsCapturingAudio, S_OK);
      win_sim::SetMessageBoxHandler(nullptr);
    }
    KeyboardProgramTest::TearDown();
  }

  orvel_test::OtherProgram other_program_;
};

// However the program ends, RunMain returns with the filter's hook removed and its thread ended:
// Alt+Tab reaches the system again, although the run ended in strict mode.
TEST_P(KeyboardFilterEndTest, TheFilterGoesBeforeRunMainReturns) {
  RUN_IN_FRESH_PROCESS();
  const EndCase& c = GetParam();
  SetSwitches(c.switches);
  std::atomic<DWORD> hook_thread{0};
  std::vector<Step> steps;
  if (c.way_out == WayOut::kDetectionFails) {
    win_sim::FailRuntimeCall(win_sim::RuntimeCall::kGetIsCapturingAudio, E_FAIL);
    // The failure box shows under the filter; the page had asked for strict mode meanwhile.
    win_sim::SetMessageBoxHandler([&hook_thread](const win_sim::MessageBoxRecord&) {
      EXPECT_EQ(win_sim::Hooks().size(), 1u);
      if (!win_sim::Hooks().empty()) hook_thread = win_sim::Hooks()[0].thread_id;
      PermissiveModeFlag()->store(false);
      return 0;
    });
  } else {
    steps = {
        Loaded([](int browser_id) { Click(browser_id, {"strict", "next"}); }),
        OnCheckPage([&](int browser_id) {
          ASSERT_FALSE(ReadFlag(PermissiveModeFlag()));
          ASSERT_EQ(win_sim::Hooks().size(), 1u);
          hook_thread = win_sim::Hooks()[0].thread_id;
          EXPECT_FALSE(orvel_test::AltTabPasses());
          if (c.way_out == WayOut::kPageQuits) {
            Click(browser_id, {"quit"});
            return;
          }
          const HWND main = orvel_test::Manager()->GetMainRootWindow()->GetWindowHandle();
          other_program_.Start([main] { SendMessageW(main, WM_CLOSE, 0, 0); });
        }),
    };
  }
  RunSteps(steps);

  ASSERT_NE(hook_thread.load(), 0u);
  EXPECT_FALSE(ReadFlag(PermissiveModeFlag())) << "the run ended in strict mode";
  orvel_test::ExpectDesktopGivenBack();
  EXPECT_TRUE(orvel_test::ThreadEnds(hook_thread)) << "the filter's thread runs on";
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, KeyboardFilterEndTest,
    testing::Values(
        EndCase{"PageQuits", L"", WayOut::kPageQuits},
        EndCase{"PageQuitsMultiThreadedLoop", L"--multi-threaded-message-loop",
                WayOut::kPageQuits},
        EndCase{"EndTask", L"", WayOut::kEndTask},
        EndCase{"DetectionFails", L"", WayOut::kDetectionFails}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
