// The blocking pages show where the student looks, through the whole program (RunMain with its
// renderer children): in strict mode a Ctrl-click opens the reading text in a second window, which
// comes in front; then a blocked program is found, or a recording starts. The page replaces the
// test in the test's window, and that window comes in front of every other window of the program,
// activated; while the page shows, the other window brought forward goes behind it again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/sim/runtime_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "shell/main_message_loop.h"
#include "shell/root_window_manager.h"
#include "tests/lockdown/process/process_world.h"
#include "tests/support/fresh_process.h"
#include "tests/support/lockdown_expectations.h"
#include "tests/support/run_main_site.h"

namespace {

constexpr char kLoader[] = "https://www.orvelcorvane.com/loader/";
constexpr char kReading[] = "https://www.orvelcorvane.com/loader/reading.html";
using orvel_test::ExpectInFront;

// The test in strict mode, with a link to the reading text and the page's list of blocked programs.
constexpr char kTestPage[] = R"(<html><head><title>Test</title></head><body>
<a id="reading" href="reading.html">Reading</a>
<button id="blocked">Blocked programs</button>
<script>
  function send(event, payload) { ORVEL_native.emit({event: event, payload: JSON.stringify(payload)}); }
  send('mode', {permissive: false});
  document.getElementById('blocked').onclick = function () {
    send('processList', {blocked: {always: {names: ['chat.exe'], descriptions: []}}});
  };
</script></body></html>)";
constexpr char kReadingPage[] = "<html><head><title>Reading</title></head><body>Text</body></html>";

enum class Block { kBlockedProgram, kRecording };

struct Case {
  const char* name;
  Block block;
};

// A blocked program is found or a recording starts. UI thread.
void StartBlocking(Block block, int main_browser) {
  if (block == Block::kBlockedProgram) {
    EXPECT_TRUE(cef_sim::FireClick(main_browser, "blocked"));
  } else {
    win_sim::SetCapturingVideo(true);
  }
}

// Main loop's thread, where root windows are read.
HWND WindowOf(int browser_id) {
  CefRefPtr<client::RootWindow> window = orvel_test::Manager()->GetWindowForBrowser(browser_id);
  return window ? window->GetWindowHandle() : nullptr;
}

// Runs `task` on the main loop's thread, after everything posted there before.
void OnMainLoop(std::function<void()> task) {
  client::MainMessageLoop::Get()->PostClosure(base::BindOnce(std::move(task)));
}

class BlockingPageFrontTest : public orvel_test::RunMainSiteTest,
                              public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    if (!orvel_test::InFreshProcessChild()) return;
    SetUpSite(kLoader);
    cef_sim::SetSitePage(kLoader, kTestPage);
    cef_sim::SetSitePage(kReading, kReadingPage);
  }
};

TEST_P(BlockingPageFrontTest, TheTestsWindowComesInFrontWithThePage) {
  RUN_IN_FRESH_PROCESS();
  process_world::Add({4100, L"chat.exe", L""});

  int main_browser = 0;
  int reading_browser = 0;
  RunSteps({
      // The test: the student opens the reading text in a window of its own.
      [&](const cef_sim::RendererPageReport& page) {
        if (page.url != kLoader) return false;
        main_browser = page.browser_id;
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "reading", EVENTFLAG_CONTROL_DOWN));
        return true;
      },
      // The reading window is in front; a blocked program is found or a recording starts.
      [&](const cef_sim::RendererPageReport& page) {
        if (page.browser_id == main_browser) return false;
        reading_browser = page.browser_id;
        EXPECT_EQ(page.url, kReading);
        OnMainLoop([reading = reading_browser] {
          ExpectInFront(WindowOf(reading), "the reading window opened");
        });
        StartBlocking(GetParam().block, main_browser);
        return true;
      },
      // The page replaced the test in the test's window, which is in front now (checked on the
      // main loop's thread, where the window was moved). The student brings the reading window
      // forward: once that activation is over, the test's window is in front again.
      [&](const cef_sim::RendererPageReport& page) {
        if (page.url.rfind("data:text/html", 0) != 0) return false;
        EXPECT_EQ(page.browser_id, main_browser) << "the page went to another window";
        OnMainLoop([main_id = main_browser, reading_id = reading_browser] {
          const HWND main = WindowOf(main_id);
          ExpectInFront(main, "the blocking page shows");
          SetForegroundWindow(WindowOf(reading_id));
          OnMainLoop([main] {
            ExpectInFront(main, "the reading window came forward");
            orvel_test::Manager()->CloseAllWindows(true);
          });
        });
        return true;
      },
  });
}

// With the multi-threaded loop the windows are read on the main loop's thread, apart from the
// engine's UI thread where detections arrive: the page still replaces the test in its window,
// which comes in front.
TEST_P(BlockingPageFrontTest, WithTheMultiThreadedLoopThePageShowsInTheTestsWindow) {
  RUN_IN_FRESH_PROCESS();
  SetSwitches(L"--multi-threaded-message-loop");
  process_world::Add({4100, L"chat.exe", L""});

  int main_browser = 0;
  RunSteps({
      [&](const cef_sim::RendererPageReport& page) {
        if (page.url != kLoader) return false;
        main_browser = page.browser_id;
        StartBlocking(GetParam().block, main_browser);
        return true;
      },
      [&](const cef_sim::RendererPageReport& page) {
        if (page.url.rfind("data:text/html", 0) != 0) return false;
        EXPECT_EQ(page.browser_id, main_browser);
        OnMainLoop([main_id = main_browser] {
          ExpectInFront(WindowOf(main_id), "the blocking page shows");
          orvel_test::Manager()->CloseAllWindows(true);
        });
        return true;
      },
  });
}

INSTANTIATE_TEST_SUITE_P(
    Pages, BlockingPageFrontTest,
    ::testing::Values(Case{"BlockedProgram", Block::kBlockedProgram},
                      Case{"Recording", Block::kRecording}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
