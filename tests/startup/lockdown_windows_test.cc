// Every root window is inside the lockdown, through the whole program: the browser process from
// RunMain with its renderer children (this executable again), a testing application that opens a
// link in a new tab and switches modes, the SSL information window and a blocked program. After
// each way a window can appear, and after each mode change, every window of the program is
// top-most, has its single-window form (the test's without caption, any other with its close
// button) and is excluded from capture exactly in strict mode.
// Each step runs when the renderer reports the page it waits for (no waiting on time).
#include <gtest/gtest.h>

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
#include "tests/support/fresh_process.h"
#include "tests/support/lockdown_expectations.h"
#include "tests/support/run_main_site.h"

namespace {

using orvel_test::kRootWindowClass;
constexpr char kLoader[] = "https://www.orvelcorvane.com/loader/";
constexpr char kReading[] = "https://www.orvelcorvane.com/loader/reading.html";
constexpr char kPlain[] = "https://www.orvelcorvane.com/loader/plain.html";

// The testing application: a link to the reading text and the page's mode and process-list
// requests. The reading text asks for strict mode again when it opens.
std::string ApplicationPage(const std::string& title) {
  return "<html><head><title>" + title + R"(</title></head><body>
<a id="reading" href="reading.html">Reading</a>
<a id="plain" href="plain.html">Plain</a>
<button id="strict">Strict</button>
<button id="permissive">Permissive</button>
<button id="blocked">Blocked programs</button>
<script>
  function send(event, payload) { ORVEL_native.emit({event: event, payload: JSON.stringify(payload)}); }
  document.getElementById('strict').onclick = function () { send('mode', {permissive: false}); };
  document.getElementById('permissive').onclick = function () { send('mode', {permissive: true}); };
  document.getElementById('blocked').onclick = function () {
    send('processList', {blocked: {always: {names: ['chat.exe'], descriptions: []}}});
  };
</script></body></html>)";
}

constexpr char kReadingPage[] = R"(<html><head><title>Reading</title></head><body><p>Text</p>
<script>ORVEL_native.emit({event: 'mode', payload: JSON.stringify({permissive: false})});</script>
</body></html>)";

// What the student sees, window by window: every root window inside the lockdown.
void ExpectEveryRootWindowLockedDown(const std::string& after, bool strict) {
  SCOPED_TRACE("after " + after);
  orvel_test::ExpectEveryRootWindowLockedDown(strict);
}

std::string CommittedUrl(int browser_id) {
  const auto record = cef_sim::GetBrowserRecord(browser_id);
  return record ? record->committed_url : std::string();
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
        EXPECT_EQ(win_sim::WindowsOfClass(kRootWindowClass).size(), 2u);
        ExpectEveryRootWindowLockedDown("a link opened in a new tab", true);
        CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(main_browser);
        CefRefPtr<client::ClientHandler> handler =
            static_cast<client::ClientHandler*>(browser->GetHost()->GetClient().get());
        handler->ShowSslInfoPage(browser);
        return true;
      },
      // The SSL information window shows its page, made inside the lockdown. Back to permissive
      // mode in the main window, then a page of its own.
      [&](const cef_sim::RendererPageReport& page) {
        if (page.browser_id == main_browser || page.browser_id == link_browser) return false;
        EXPECT_EQ(page.url.rfind("data:text/html", 0), 0u) << page.url.substr(0, 40);
        EXPECT_EQ(win_sim::WindowsOfClass(kRootWindowClass).size(), 3u);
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

}  // namespace
