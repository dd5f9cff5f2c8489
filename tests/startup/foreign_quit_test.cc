// Another program posts WM_QUIT to the program's main thread, as any program on the desktop can,
// with the two loops that run a Win32 loop of their own there (the multi-threaded loop and the
// external pump; the engine's own loop of the standard loop ignores it), native and Views
// windows, alone and right after a WM_CLOSE to the test's window. Through the whole program
// (RunMain with renderer children): the program goes on, locked, and ends only through its page
// (the page's Finish, or the close handshake the WM_CLOSE started), with exit code 0, every
// browser closed before the engine shut down, nothing of the program left and the desktop given
// back.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "shell/main_message_loop.h"
#include "shell/root_window_manager.h"
#include "tests/support/close_under_way.h"
#include "tests/support/entry_point.h"
#include "tests/support/fresh_process.h"
#include "tests/support/lockdown_expectations.h"
#include "tests/support/other_program.h"
#include "tests/support/run_main_site.h"

namespace {

constexpr char kLoader[] = "https://www.orvelcorvane.com/loader/";
constexpr WPARAM kSendersCode = 7;
constexpr char kIgnoredQuit[] = "ignored a WM_QUIT that it did not post";

constexpr char kApplicationPage[] = R"(<html><head><title>Test</title></head><body>
<button id="quit">Finish</button>
<script>
  document.getElementById('quit').onclick = function () { ORVEL_native.quit(0); };
</script></body></html>)";

// What comes with the WM_QUIT.
enum class With {
  kNothing,  // it comes alone: the page's Finish ends the program afterwards
  kClose,    // right after a WM_CLOSE to the test's window, whose close handshake ends it
};

struct QuitCase {
  const char* name;
  const wchar_t* switches;
  bool multi_threaded;  // the engine's UI thread is apart from the main thread
  With with;
};

class ForeignQuitTest : public orvel_test::RunMainSiteTest,
                        public testing::WithParamInterface<QuitCase> {
 protected:
  void SetUp() override {
    if (!orvel_test::InFreshProcessChild()) return;
    SetUpSite(kLoader);
    cef_sim::SetSitePage(kLoader, kApplicationPage);
    SetMonitors(2);
    log_.emplace();
    shutdown_gate_.emplace();
  }
  void TearDown() override {
    other_program_.Join();
    shutdown_gate_.reset();
    log_.reset();
    RunMainSiteTest::TearDown();
  }

  bool QuitIgnored() const { return log_->Contains(kIgnoredQuit, cef_logging::LOGGING_WARNING); }

  // In the test's own process.
  std::optional<cef_sim::ScopedLogCapture> log_;
  std::optional<orvel_test::ShutdownGate> shutdown_gate_;
  orvel_test::OtherProgram other_program_;
};

TEST_P(ForeignQuitTest, TheProgramGoesOnAndEndsOnlyThroughItsPage) {
  RUN_IN_FRESH_PROCESS();
  const QuitCase& c = GetParam();
  SetSwitches(c.switches);
  const DWORD main_thread = GetCurrentThreadId();  // RunMain runs on this thread

  CefRefPtr<CefBrowser> browser;  // the test's, read once the program has ended
  RunSteps({[&](const cef_sim::RendererPageReport& page) {
    if (page.url != kLoader) return false;
    browser = CefBrowserHost::GetBrowserByIdentifier(page.browser_id);
    const int main_browser = page.browser_id;
    const HWND main = orvel_test::Manager()->GetMainRootWindow()->GetWindowHandle();
    shutdown_gate_->WaitFor(main);
    other_program_.Start([this, c, main, main_browser, main_thread] {
      if (c.with == With::kNothing) {
        ASSERT_TRUE(PostThreadMessageW(main_thread, WM_QUIT, kSendersCode, 0));
        ASSERT_TRUE(orvel_test::WaitUntil([this] { return QuitIgnored(); }))
            << "the main loop took the WM_QUIT as its end";
        // The main loop still runs its tasks, the window is still inside the lockdown, and the
        // page's Finish ends the program.
        std::atomic<bool> ran{false};
        orvel_test::OnUi([&ran] {
          client::MainMessageLoop::Get()->PostClosure(base::BindOnce([&ran] { ran = true; }));
        });
        EXPECT_TRUE(orvel_test::WaitUntil([&ran] { return ran.load(); }));
        orvel_test::OnUi([main, main_browser] {
          EXPECT_EQ(orvel_test::Manager()->GetMainRootWindow()->GetWindowHandle(), main);
          orvel_test::ExpectEveryRootWindowLockedDown(false);
          EXPECT_FALSE(win_sim::Hooks().empty()) << "the keyboard filter is on";
          EXPECT_TRUE(cef_sim::FireClick(main_browser, "quit"));
        });
        return;
      }
      // The WM_CLOSE and the WM_QUIT reach the program's threads before anything of the close
      // has run: the engine's UI thread waits meanwhile, with the multi-threaded loop until the
      // main thread has taken the WM_QUIT (and ignored it, or begun to shut down).
      orvel_test::UiThreadHold hold;
      ASSERT_TRUE(PostMessageW(main, WM_CLOSE, 0, 0));
      ASSERT_TRUE(PostThreadMessageW(main_thread, WM_QUIT, kSendersCode, 0));
      if (c.multi_threaded) {
        EXPECT_TRUE(orvel_test::WaitUntil(
            [this] { return QuitIgnored() || orvel_test::ShutdownGate::began(); }));
        EXPECT_FALSE(orvel_test::ShutdownGate::began())
            << "the engine shut down with the test's window open";
      }
      hold.Release();
      EXPECT_TRUE(orvel_test::WaitUntil([main] { return !IsWindow(main); }))
          << "the window stayed after its close";
    });
    return true;
  }});

  EXPECT_TRUE(QuitIgnored());
  // The page was asked: the first close its browser had did not force it.
  ASSERT_TRUE(browser);
  const std::vector<bool> close_requests =
      static_cast<cef_sim::SimBrowser*>(browser.get())->close_requests();
  ASSERT_FALSE(close_requests.empty());
  EXPECT_FALSE(close_requests.front()) << "the page's browser was closed without asking it";
  EXPECT_FALSE(log_->Contains("was not closed before the engine shut down"));
  orvel_test::ExpectDesktopGivenBack();
  orvel_test::ExpectNoWindowOfTheProgram();
}

INSTANTIATE_TEST_SUITE_P(
    Quits, ForeignQuitTest,
    testing::Values(
        QuitCase{"MultiThreaded", L"--multi-threaded-message-loop", true, With::kNothing},
        QuitCase{"MultiThreadedViews", L"--multi-threaded-message-loop --use-views", true,
                 With::kNothing},
        QuitCase{"ExternalPump", L"--external-message-pump", false, With::kNothing},
        QuitCase{"ExternalPumpViews", L"--external-message-pump --use-views", false,
                 With::kNothing},
        QuitCase{"MultiThreadedDuringClose", L"--multi-threaded-message-loop", true, With::kClose},
        QuitCase{"MultiThreadedViewsDuringClose", L"--multi-threaded-message-loop --use-views",
                 true, With::kClose},
        QuitCase{"ExternalPumpDuringClose", L"--external-message-pump", false, With::kClose},
        QuitCase{"ExternalPumpViewsDuringClose", L"--external-message-pump --use-views", false,
                 With::kClose}),
    [](const testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

}  // namespace
