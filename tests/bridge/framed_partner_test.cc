// A partner's widget framed by the testing application, through the whole program: the browser
// process from RunMain with its renderer children (this executable again) running the program's
// page bridge on real V8. The widget's own script calls the natives as the application does;
// what would loosen the lockdown or end the test is dropped, and the same calls from the
// application's main frame are applied. Each step runs when the renderer reports the page it waits
// for: a page commits after every message sent before it was handled (no waiting on time).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/permissive_mode.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/network_log.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/sim/clipboard_sim.h"
#include "platform/win/sim/keyboard_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "shell/main_context.h"
#include "shell/root_window_manager.h"
#include "tests/support/fresh_process.h"
#include "tests/support/lockdown_expectations.h"
#include "tests/support/run_main_site.h"

namespace {

constexpr char kLoader[] = "https://www.orvelcorvane.com/loader/";
constexpr char kCheck[] = "https://www.orvelcorvane.com/loader/check.html";
constexpr char kPartner[] = "https://widgets.partner.example/embed.html";
constexpr char kOutside[] = "https://outside.example/page.html";

// The page script of the application and of the partner's widget alike: each button makes the
// page's own request through the natives.
constexpr char kRequests[] = R"(
<button id="strict">Strict</button>
<button id="permissive">Permissive</button>
<button id="lock">The test's security details</button>
<button id="security">Wider security details</button>
<button id="test-exit">Test exit</button>
<script>
  var ORVEL = {eventBridge: {receiver: {emit: function () {}, register: function () {}}}};
  function on(id, action) { document.getElementById(id).onclick = action; }
  function send(event, payload) { ORVEL_native.emit({event: event, payload: payload}); }
  var addresses = ['https://www.orvelcorvane.com/', 'https://widgets.partner.example/'];
  on('strict', function () { send('mode', JSON.stringify({permissive: false})); });
  on('permissive', function () { send('mode', JSON.stringify({permissive: true})); });
  on('lock', function () {
    send('SecurityDetails', JSON.stringify({AllowAltTab: false, validUrlPrefix: addresses}));
  });
  on('security', function () {
    send('SecurityDetails', JSON.stringify({
        AllowAltTab: true, validUrlPrefix: addresses.concat(['https://outside.example/'])}));
  });
  on('test-exit', function () { send('TestExit'); });
</script>)";

// The testing application frames the partner's widget.
std::string ApplicationPage(const std::string& title) {
  return "<html><head><title>" + title + "</title></head><body>" + kRequests +
         R"(<a id="next" href="check.html">Next</a>
<a id="outside" href="https://outside.example/page.html">Outside</a>
<iframe name="partner" src="https://widgets.partner.example/embed.html"></iframe>
</body></html>)";
}

std::string PartnerPage() {
  return std::string("<html><head><title>Widget</title></head><body>") + kRequests +
         "</body></html>";
}

// The drop of one request from the widget, as logged: the event and the frame's origin.
std::string DroppedLine(const std::string& what) {
  return "Dropped page " + what +
         " from a sub-frame at https://widgets.partner.example: only the main frame of a trusted "
         "page changes the lockdown";
}

class FramedPartnerTest : public orvel_test::RunMainSiteTest {
 protected:
  void SetUp() override {
    if (!orvel_test::InFreshProcessChild()) return;
    SetUpSite(kLoader);
    cef_sim::SetSitePage(kLoader, ApplicationPage("Test"));
    cef_sim::SetSitePage(kCheck, ApplicationPage("Check"));
    cef_sim::SetSitePage(kPartner, PartnerPage());
    cef_sim::SetSitePage(kOutside, "<html><head><title>Outside</title></head></html>");
  }
};

TEST_F(FramedPartnerTest, AFramedPartnersOwnScriptCannotLoosenTheLockdown) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::ScopedLogCapture log(cef_logging::LOGGING_WARNING);
  win_sim::SetClipboardText("answer from the exam");

  int browser_id = 0;
  auto main_page = [&](const cef_sim::RendererPageReport& page, const std::string& url) {
    return page.browser_id == browser_id && page.url == url;
  };
  RunSteps({
      // The application shows with the widget in its frame. It sends the test's security details
      // (its own address and the widget's) and asks for strict mode; then the widget's own script
      // asks for permissive mode, wider security details and the end of the test; then the
      // application moves on.
      [&](const cef_sim::RendererPageReport& page) {
        if (page.url != kLoader) return false;
        browser_id = page.browser_id;
        CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(browser_id);
        CefRefPtr<CefFrame> partner = browser->GetFrameByName("partner");
        EXPECT_TRUE(partner && !partner->IsMain() && partner->GetURL().ToString() == kPartner);
        for (const char* request : {"lock", "strict"})
          EXPECT_TRUE(cef_sim::FireClick(browser_id, request)) << request;
        for (const char* request : {"permissive", "security", "test-exit"})
          EXPECT_TRUE(cef_sim::FireClickInFrame(browser_id, "partner", request)) << request;
        EXPECT_TRUE(cef_sim::FireClick(browser_id, "next"));
        return true;
      },
      // All three were dropped, each with its line: strict mode and capture exclusion hold,
      // Alt+Tab is swallowed, the clipboard keeps its text, and the outside address is refused.
      [&](const cef_sim::RendererPageReport& page) {
        if (!main_page(page, kCheck)) return false;
        for (const char* what : {"event mode", "message securityUpdate", "event TestExit"})
          EXPECT_TRUE(log.Contains(DroppedLine(what), cef_logging::LOGGING_WARNING)) << what;
        orvel_test::ExpectEveryRootWindowLockedDown(true);
        EXPECT_FALSE(orvel_test::AltTabPasses());
        EXPECT_TRUE(win_sim::ClipboardHasContent());
        EXPECT_TRUE(cef_sim::FireClick(browser_id, "outside"));
        return true;
      },
      // The link to the outside address ends on the network-error address; no request left.
      // Now the application's own main frame asks for permissive mode and the wider details.
      [&](const cef_sim::RendererPageReport& page) {
        if (page.browser_id != browser_id) return false;
        EXPECT_TRUE(page.url.starts_with(std::string(kLoader) + "#network-error/")) << page.url;
        EXPECT_FALSE(orvel_test::RequestLeftFor("https://outside.example/"));
        for (const char* request : {"permissive", "security"})
          EXPECT_TRUE(cef_sim::FireClick(browser_id, request)) << request;
        EXPECT_TRUE(cef_sim::FireClick(browser_id, "next"));
        return true;
      },
      // Applied: permissive mode without capture exclusion, Alt+Tab passes, the outside address
      // opens.
      [&](const cef_sim::RendererPageReport& page) {
        if (!main_page(page, kCheck)) return false;
        orvel_test::ExpectEveryRootWindowLockedDown(false);
        EXPECT_TRUE(orvel_test::AltTabPasses());
        EXPECT_TRUE(cef_sim::FireClick(browser_id, "outside"));
        return true;
      },
      [&](const cef_sim::RendererPageReport& page) {
        if (!main_page(page, kOutside)) return false;
        EXPECT_TRUE(orvel_test::RequestLeftFor("https://outside.example/"));
        EXPECT_TRUE(win_sim::ClipboardHasContent()) << "the test has not ended yet";
        CefBrowserHost::GetBrowserByIdentifier(browser_id)->GetMainFrame()->LoadURL(kLoader);
        return true;
      },
      // The application's own end of the test empties the clipboard.
      [&](const cef_sim::RendererPageReport& page) {
        if (!main_page(page, kLoader)) return false;
        EXPECT_TRUE(cef_sim::FireClick(browser_id, "test-exit"));
        EXPECT_TRUE(cef_sim::FireClick(browser_id, "next"));
        return true;
      },
      [&](const cef_sim::RendererPageReport& page) {
        if (!main_page(page, kCheck)) return false;
        EXPECT_FALSE(win_sim::ClipboardHasContent());
        EXPECT_FALSE(log.Contains("from the main frame")) << "nothing of the application dropped";
        client::MainContext::Get()->GetRootWindowManager()->CloseAllWindows(true);
        return true;
      },
  });
}

}  // namespace
