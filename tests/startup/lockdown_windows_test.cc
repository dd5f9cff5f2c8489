// Every root window is inside the lockdown, through the whole program: the browser process from
// RunMain with its renderer children (this executable again), a testing application that opens a
// link in a new tab and switches modes, the SSL information window and a blocked program. After
// each way a window can appear, and after each mode change, every window of the program is
// top-most, has its single-window form (the test's without caption, any other with its close
// button) and is excluded from capture exactly in strict mode. The student closes a window opened
// beside the test's and is back at the test, in every mode and under both loops; the test's window
// going ends the program, the windows beside it with it.
// Each step runs when the renderer reports the page it waits for (no waiting on time); what
// follows a window's close waits, bounded, on the desktop.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "client/client_handler.h"
#include "config/permissive_mode.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/site_map.h"
#include "platform/cef/sim/ssl_status_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "shell/root_window_manager.h"
#include "tests/lockdown/process/process_world.h"
#include "tests/support/entry_point.h"
#include "tests/support/fresh_process.h"
#include "tests/support/lockdown_expectations.h"
#include "tests/support/other_program.h"
#include "tests/support/run_main_site.h"

namespace {

using orvel_test::kRootWindowClass;
constexpr char kLoader[] = "https://www.orvelcorvane.com/loader/";
constexpr char kReading[] = "https://www.orvelcorvane.com/loader/reading.html";
constexpr char kPlain[] = "https://www.orvelcorvane.com/loader/plain.html";

// The testing application: a link to the reading text and the page's mode, process-list and
// single-window requests, and its Finish. The reading text asks for strict mode again when it
// opens.
std::string ApplicationPage(const std::string& title) {
  return "<html><head><title>" + title + R"(</title></head><body>
<a id="reading" href="reading.html">Reading</a>
<a id="plain" href="plain.html">Plain</a>
<button id="strict">Strict</button>
<button id="permissive">Permissive</button>
<button id="blocked">Blocked programs</button>
<button id="windowed">Windowed</button>
<button id="quit">Finish</button>
<script>
  function send(event, payload) { ORVEL_native.emit({event: event, payload: JSON.stringify(payload)}); }
  document.getElementById('strict').onclick = function () { send('mode', {permissive: false}); };
  document.getElementById('permissive').onclick = function () { send('mode', {permissive: true}); };
  document.getElementById('blocked').onclick = function () {
    send('processList', {blocked: {always: {names: ['chat.exe'], descriptions: []}}});
  };
  document.getElementById('windowed').onclick = function () {
    send('SecurityDetails', {singlewindow: false});
  };
  document.getElementById('quit').onclick = function () { ORVEL_native.quit(0); };
</script></body></html>)";
}

constexpr char kReadingPage[] = R"(<html><head><title>Reading</title></head><body><p>Text</p>
<script>ORVEL_native.emit({event: 'mode', payload: JSON.stringify({permissive: false})});</script>
</body></html>)";

// What the student sees, window by window: every root window inside the lockdown.
void ExpectEveryRootWindowLockedDown(const std::string& after, bool strict,
                                     bool single_window = true) {
  SCOPED_TRACE("after " + after);
  orvel_test::ExpectEveryRootWindowLockedDown(strict, single_window);
}

std::string CommittedUrl(int browser_id) {
  const auto record = cef_sim::GetBrowserRecord(browser_id);
  return record ? record->committed_url : std::string();
}

// The program's root windows, oldest first (the test's), and the one made last.
std::vector<HWND> RootWindows() { return win_sim::WindowsOfClass(kRootWindowClass); }
HWND NewestRootWindow() {
  const std::vector<HWND> windows = RootWindows();
  return windows.empty() ? nullptr : windows.back();
}

// Opens the SSL information of the browser's page in a window of its own. UI thread.
void ShowSslInformation(int browser_id) {
  CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(browser_id);
  ASSERT_TRUE(browser);
  static_cast<client::ClientHandler*>(browser->GetHost()->GetClient().get())
      ->ShowSslInfoPage(browser);
}

class LockdownWindowsTest : public orvel_test::RunMainSiteTest {
 protected:
  void SetUp() override {
    if (!orvel_test::InFreshProcessChild()) return;
    SetUpSite(kLoader);
    cef_sim::SetSitePage(kLoader, ApplicationPage("Test"));
    cef_sim::SetSitePage(kPlain, ApplicationPage("Plain"));
    cef_sim::SetSitePage(kReading, kReadingPage);
    cef_sim::SiteCertificate certificate;
    certificate.subject = "www.orvelcorvane.com";
    certificate.issuer = "Example Issuing CA";
    cef_sim::SetSiteCertificate("https://www.orvelcorvane.com", certificate);
  }
  void TearDown() override {
    beside_.Join();
    RunMainSiteTest::TearDown();
  }

  // The student's clicks and other programs' messages, from a thread of their own while the
  // program's threads go on.
  orvel_test::OtherProgram beside_;
};

TEST_F(LockdownWindowsTest, EveryRootWindowIsTopMostAndExcludedFromCaptureInStrictMode) {
  RUN_IN_FRESH_PROCESS();
  process_world::Add({4100, L"chat.exe", L""});

  // One step per page the renderers report, in order; each checks what the student sees and
  // causes the next page.
  int main_browser = 0;
  int link_browser = 0;
  RunSteps({
      // The main window shows the test (permissive, as every run starts): a Ctrl-click on the link.
      [&](const cef_sim::RendererPageReport& page) {
        if (page.url != kLoader) return false;
        main_browser = page.browser_id;
        ExpectEveryRootWindowLockedDown("the main window", false);
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "reading", EVENTFLAG_CONTROL_DOWN));
        return true;
      },
      // The link opened in a second window on its own address, whose page asks for strict mode:
      // both windows are excluded now. Then the SSL information window.
      [&](const cef_sim::RendererPageReport& page) {
        if (page.browser_id == main_browser) return false;
        link_browser = page.browser_id;
        EXPECT_EQ(page.url, kReading);
        EXPECT_EQ(CommittedUrl(main_browser), kLoader) << "the test stays in its window";
        EXPECT_EQ(RootWindows().size(), 2u);
        ExpectEveryRootWindowLockedDown("a link opened in a new tab", true);
        ShowSslInformation(main_browser);
        return true;
      },
      // The SSL information window shows its page, made inside the lockdown. Back to permissive
      // mode in the main window, then a page of its own.
      [&](const cef_sim::RendererPageReport& page) {
        if (page.browser_id == main_browser || page.browser_id == link_browser) return false;
        EXPECT_EQ(page.url.rfind("data:text/html", 0), 0u) << page.url.substr(0, 40);
        EXPECT_EQ(RootWindows().size(), 3u);
        ExpectEveryRootWindowLockedDown("the SSL information window", true);
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "permissive"));
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "plain"));
        return true;
      },
      // Permissive: no window is excluded. Strict again, and a blocked program is reported.
      [&](const cef_sim::RendererPageReport& page) {
        if (page.browser_id != main_browser || page.url != kPlain) return false;
        ExpectEveryRootWindowLockedDown("the switch to permissive mode", false);
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "strict"));
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "blocked"));
        return true;
      },
      // The blocked-process page replaces the test in the main window, not the active one.
      [&](const cef_sim::RendererPageReport& page) {
        if (page.url.rfind("data:text/html", 0) != 0) return false;
        EXPECT_EQ(page.browser_id, main_browser) << "the page went to another window";
        EXPECT_EQ(CommittedUrl(link_browser), kReading);
        ExpectEveryRootWindowLockedDown("the switch to strict mode", true);
        orvel_test::Manager()->CloseAllWindows(true);
        return true;
      },
  });
}

struct Mode {
  const char* name;
  const wchar_t* loop_switch;
  bool single_window;
};

void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

class SecondWindowCloseTest : public LockdownWindowsTest,
                              public ::testing::WithParamInterface<Mode> {};

// In strict mode, single-window mode on or left, the student Ctrl-clicks a link in the test, then
// opens the SSL information, which comes in front; then closes the link window with its close
// button. The test's window comes in front, still locked; the SSL window stays; the page's Finish
// ends the program.
TEST_P(SecondWindowCloseTest, TheStudentClosesALinkWindowAndIsBackAtTheTest) {
  RUN_IN_FRESH_PROCESS();
  SetSwitches(GetParam().loop_switch);
  const bool single = GetParam().single_window;
  int main_browser = 0;
  HWND main = nullptr;
  HWND link = nullptr;
  RunSteps({
      // The test (single-window mode is on once it shows) goes strict, leaves single-window mode
      // or not, and goes on to a page of its own, which comes after its requests were handled.
      OnPage(kLoader,
             [&](int browser) {
               main_browser = browser;
               EXPECT_TRUE(cef_sim::FireClick(browser, "strict"));
               if (!single) {
                 EXPECT_TRUE(cef_sim::FireClick(browser, "windowed"));
               }
               EXPECT_TRUE(cef_sim::FireClick(browser, "plain"));
             }),
      OnPage(kPlain,
             [&](int browser) {
               EXPECT_EQ(RootWindows().size(), 1u);
               main = NewestRootWindow();
               ExpectEveryRootWindowLockedDown("the test's mode", true, single);
               EXPECT_TRUE(cef_sim::FireClick(browser, "reading", EVENTFLAG_CONTROL_DOWN));
             }),
      // The link window has its close button, and in single-window mode only that, over the
      // whole screen.
      [&](const cef_sim::RendererPageReport& page) {
        if (page.url != kReading) return false;
        link = NewestRootWindow();
        EXPECT_EQ(RootWindows(), (std::vector<HWND>{main, link}));
        const LONG_PTR style = GetWindowLongPtrW(link, GWL_STYLE);
        EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
        if (single) {
          EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
          RECT rect = {};
          GetWindowRect(link, &rect);
          EXPECT_EQ(rect.left, 0);
          EXPECT_EQ(rect.top, 0);
          EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN));
          EXPECT_EQ(rect.bottom, GetSystemMetrics(SM_CYSCREEN));
        }
        ExpectEveryRootWindowLockedDown("a link opened in a new tab", true, single);
        ShowSslInformation(main_browser);
        return true;
      },
      [&](const cef_sim::RendererPageReport& page) {
        if (page.url.rfind("data:text/html", 0) != 0) return false;
        const HWND ssl = NewestRootWindow();
        EXPECT_EQ(RootWindows(), (std::vector<HWND>{main, link, ssl}));
        beside_.Start([single, main, link, ssl, main_browser = main_browser] {
          // Shown by the main loop's thread, apart from the steps' with the multi-threaded loop.
          EXPECT_TRUE(orvel_test::WaitUntil([&] { return GetForegroundWindow() == ssl; }));
          ExpectEveryRootWindowLockedDown("the SSL information window", true, single);

          // A click on the close button: SC_CLOSE on the window's own thread.
          PostMessageW(link, WM_SYSCOMMAND, SC_CLOSE, 0);
          EXPECT_TRUE(orvel_test::WaitUntil([&] { return !IsWindow(link); }))
              << "the link window closes";
          EXPECT_TRUE(orvel_test::WaitUntil([&] { return GetForegroundWindow() == main; }))
              << "the test's window comes in front";
          orvel_test::ExpectInFront(main, "the link window closed");
          EXPECT_EQ(RootWindows(), (std::vector<HWND>{main, ssl}));
          ExpectEveryRootWindowLockedDown("the link window closed", true, single);
          orvel_test::OnUi(
              [main_browser] { EXPECT_TRUE(cef_sim::FireClick(main_browser, "quit")); });
        });
        return true;
      },
  });
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SecondWindowCloseTest,
    ::testing::Values(Mode{"StandardSingleWindow", L"", true},
                      Mode{"StandardWindowed", L"", false},
                      Mode{"MultiThreadedSingleWindow", L"--multi-threaded-message-loop", true},
                      Mode{"MultiThreadedWindowed", L"--multi-threaded-message-loop", false}),
    [](const ::testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

// The test's window is told to close (by the system's End task, say) while a link window is
// open: its page's handshake runs, then the link window closes too and the program ends with 0.
TEST_F(LockdownWindowsTest, TheTestsWindowGoingClosesTheOthersAndEndsTheProgram) {
  RUN_IN_FRESH_PROCESS();
  RunSteps({
      OnPage(kLoader,
             [](int browser) {
               EXPECT_TRUE(cef_sim::FireClick(browser, "reading", EVENTFLAG_CONTROL_DOWN));
             }),
      [&](const cef_sim::RendererPageReport& page) {
        if (page.url != kReading) return false;
        beside_.Start([main = RootWindows().front()] {
          PostMessageW(main, WM_CLOSE, 0, 0);
          EXPECT_TRUE(orvel_test::WaitUntil([] { return RootWindows().empty(); }))
              << "every window closes";
        });
        return true;
      },
  });
}

}  // namespace
