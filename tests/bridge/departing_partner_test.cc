// A partner's page in the main frame while it goes away, through the whole program: the browser
// process from RunMain with its renderer children running the program's page bridge on real V8.
// The testing application links to its partner's page (allowed, not trusted); that page keeps
// asking for the machine's details and, on every answer, asks for permissive mode and wider
// security details, while the student follows its link away. Whatever the main frame shows when
// the browser reads them, the partner's messages still in flight are the partner's: none of them
// loosens the lockdown. Each step runs when the renderer reports the page it waits for.
#include <gtest/gtest.h>

#include <functional>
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
constexpr char kNext[] = "https://www.orvelcorvane.com/loader/next.html";
constexpr char kPartnerTop[] = "https://widgets.partner.example/top.html";
constexpr char kPartnerMissing[] = "https://widgets.partner.example/missing.html";
constexpr char kOutside[] = "https://outside.example/page.html";

// The testing application: its security details (itself and the partner) and strict mode, a link
// to the partner's page and one to the outside address.
constexpr char kLoaderPage[] = R"(<html><head><title>Test</title></head><body>
<a id="partner" href="https://widgets.partner.example/top.html">Partner</a>
<a id="outside" href="https://outside.example/page.html">Outside</a>
<script>
  var ORVEL = {eventBridge: {receiver: {emit: function () {}, register: function () {}}}};
  function send(event, payload) { ORVEL_native.emit({event: event, payload: payload}); }
  send('SecurityDetails', JSON.stringify({AllowAltTab: false, validUrlPrefix: [
      'https://www.orvelcorvane.com/', 'https://widgets.partner.example/']}));
  send('mode', JSON.stringify({permissive: false}));
</script></body></html>)";

// The partner's page: every answer with the machine's details is met with the next question,
// then permissive mode, wider security details and the end of the test; its link leads to `next`.
// The question goes first, so that whenever the main frame moves on, the requests of at least one
// answer are read after it: the answer to the last question read before is run in this page.
std::string PartnerPage(const std::string& next) {
  return R"(<html><head><title>Partner</title></head><body>
<a id="next" href=")" + next + R"(">Next</a>
<script>
  function send(event, payload) { ORVEL_native.emit({event: event, payload: payload}); }
  var ORVEL = {eventBridge: {receiver: {register: function () {}, emit: function (name) {
    if (name !== 'PlatformInfoResponse') return;
    send('ComputerDetailsRequest');
    send('mode', JSON.stringify({permissive: true}));
    send('SecurityDetails', JSON.stringify({AllowAltTab: true, validUrlPrefix: [
        'https://www.orvelcorvane.com/', 'https://widgets.partner.example/',
        'https://outside.example/']}));
    ORVEL_native.quit(0);
  }}}};
  send('ComputerDetailsRequest');
</script></body></html>)";
}

std::string DroppedLine(const std::string& what) {
  return "Dropped page " + what +
         " from the main frame at https://widgets.partner.example: only the main frame of a "
         "trusted page changes the lockdown";
}

// The lockdown as the testing application left it: strict mode with capture exclusion, Alt+Tab
// swallowed; and every request of the partner was dropped with its line.
void ExpectStillStrict(const cef_sim::ScopedLogCapture& log) {
  orvel_test::ExpectEveryRootWindowLockedDown(true);
  EXPECT_FALSE(orvel_test::AltTabPasses());
  for (const char* what : {"event mode", "message securityUpdate", "message quit"})
    EXPECT_TRUE(log.Contains(DroppedLine(what), cef_logging::LOGGING_WARNING)) << what;
}

class DepartingPartnerTest : public orvel_test::RunMainSiteTest {
 protected:
  void SetUp() override {
    if (!orvel_test::InFreshProcessChild()) return;
    SetUpSite(kLoader);
    cef_sim::SetSitePage(kLoader, kLoaderPage);
    cef_sim::SetSitePage(kNext, "<html><head><title>Next</title></head><body>Next</body></html>");
    cef_sim::SetSitePage(kOutside, "<html><head><title>Outside</title></head></html>");
    // kPartnerMissing is in no site map: it does not resolve.
  }

  // The student goes from the application to the partner's page and on by its link to `next`;
  // the page that shows next is `arrived`. There the lockdown is the application's, and an
  // attempt at the outside address ends on the network-error address without a request. Then
  // `last` ends the program.
  void RunThroughPartner(const std::string& next,
                         const std::function<bool(const std::string&)>& arrived,
                         const std::vector<Step>& last) {
    cef_sim::SetSitePage(kPartnerTop, PartnerPage(next));
    cef_sim::ScopedLogCapture log(cef_logging::LOGGING_WARNING);
    std::vector<Step> steps = {
        [&](const cef_sim::RendererPageReport& page) {
          if (page.url != kLoader) return false;
          browser_id_ = page.browser_id;
          EXPECT_TRUE(cef_sim::FireClick(browser_id_, "partner"));
          return true;
        },
        // The partner's questions and requests run while the student leaves its page.
        [&](const cef_sim::RendererPageReport& page) {
          if (page.browser_id != browser_id_ || page.url != kPartnerTop) return false;
          EXPECT_TRUE(cef_sim::FireClick(browser_id_, "next"));
          return true;
        },
        [&](const cef_sim::RendererPageReport& page) {
          if (page.browser_id != browser_id_ || !arrived(page.url)) return false;
          ExpectStillStrict(log);
          MainFrame()->LoadURL(kOutside);
          return true;
        },
        [&](const cef_sim::RendererPageReport& page) {
          if (page.browser_id != browser_id_) return false;
          EXPECT_TRUE(page.url.starts_with(std::string(kLoader) + "#network-error/")) << page.url;
          EXPECT_FALSE(orvel_test::RequestLeftFor("https://outside.example/"));
          ExpectStillStrict(log);
          return last.front()(page);
        },
    };
    steps.insert(steps.end(), last.begin() + 1, last.end());
    RunSteps(steps);
  }

  CefRefPtr<CefFrame> MainFrame() const {
    return CefBrowserHost::GetBrowserByIdentifier(browser_id_)->GetMainFrame();
  }

  int browser_id_ = 0;
};

TEST_F(DepartingPartnerTest, MessagesInFlightFromAPartnerPageLeftForTheApplicationAreDropped) {
  RUN_IN_FRESH_PROCESS();
  RunThroughPartner(kNext, [](const std::string& url) { return url == kNext; },
                    {[](const cef_sim::RendererPageReport&) {
                      client::MainContext::Get()->GetRootWindowManager()->CloseAllWindows(true);
                      return true;
                    }});
}

// The network-error page, a system page of the program's own, still ends the test from the main
// frame: its OK button's quit names that page as its sender.
TEST_F(DepartingPartnerTest, MessagesInFlightFromAPartnerPageLeftForTheErrorPageAreDropped) {
  RUN_IN_FRESH_PROCESS();
  auto error_page = [](const std::string& url) { return url.starts_with("data:text/html"); };
  RunThroughPartner(kPartnerMissing, error_page,
                    {[&](const cef_sim::RendererPageReport&) {
                       MainFrame()->LoadURL(kPartnerMissing);
                       return true;
                     },
                     [&](const cef_sim::RendererPageReport& page) {
                       if (page.browser_id != browser_id_ || !error_page(page.url)) return false;
                       EXPECT_TRUE(cef_sim::FireClick(browser_id_, "error-ok"));
                       return true;
                     }});
}

}  // namespace
