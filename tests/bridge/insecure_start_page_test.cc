// A start address on the testing service's host that comes over http:, through the whole program:
// the browser process from RunMain with its renderer children running the program's page bridge on
// real V8. Anyone on the student's network can rewrite such a page: it shows (the start check is by
// host), but what it asks of the lockdown is dropped, and the start warns of that. Each step runs
// when the renderer reports the page it waits for.
#include <gtest/gtest.h>

#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/log_sink.h"
#include "shell/root_window_manager.h"
#include "tests/support/fresh_process.h"
#include "tests/support/lockdown_expectations.h"
#include "tests/support/run_main_site.h"

namespace {

constexpr char kLoader[] = "http://www.orvelcorvane.com/loader/";
constexpr char kNext[] = "http://www.orvelcorvane.com/loader/next.html";

// The testing application asks for strict mode as it loads, and links on.
constexpr char kLoaderPage[] = R"(<html><head><title>Test</title></head><body>
<a id="next" href="next.html">Next</a>
<script>
  var ORVEL = {eventBridge: {receiver: {emit: function () {}, register: function () {}}}};
  ORVEL_native.emit({event: 'mode', payload: JSON.stringify({permissive: false})});
</script></body></html>)";

class InsecureStartPageTest : public orvel_test::RunMainSiteTest {
 protected:
  void SetUp() override {
    if (orvel_test::InFreshProcessChild())
      SetUpSite(kLoader, {{kLoader, kLoaderPage}, {kNext, "<html><title>Next</title></html>"}});
  }
};

TEST_F(InsecureStartPageTest, AnHttpStartPageOnTheServicesHostLeavesTheModePermissive) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::ScopedLogCapture log(cef_logging::LOGGING_WARNING);
  RunSteps({
      OnPage(kLoader, [](int browser_id) { EXPECT_TRUE(cef_sim::FireClick(browser_id, "next")); }),
      // The next page commits after the start page's request was read.
      OnPage(kNext, [&](int) {
        EXPECT_TRUE(log.Contains("Start page at http://www.orvelcorvane.com is not https: its page "
                                 "cannot change the lockdown",
                                 cef_logging::LOGGING_WARNING));
        EXPECT_TRUE(log.Contains("Dropped page event mode from the main frame at "
                                 "http://www.orvelcorvane.com: only the main frame of a trusted "
                                 "page changes the lockdown",
                                 cef_logging::LOGGING_WARNING));
        orvel_test::ExpectEveryRootWindowLockedDown(false);
        orvel_test::Manager()->CloseAllWindows(true);
      }),
  });
}

}  // namespace
