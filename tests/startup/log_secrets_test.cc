// The device's secret travels in the testing application's own address (the loader's path): the
// whole program, RunMain with renderer children, writes that address into its log lines, and not
// one of them, at any level, shows the secret.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/page_actions_sim.h"
#include "platform/cef/sim/site_map.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_main_site.h"

namespace {

using orvel_test::OnUi;
using orvel_test::WaitOnUi;
using orvel_test::WaitUntil;

// The toolkit address ends with "/", so the loader address made from it has a double slash before
// the device, and the expected lines below keep that form.
constexpr char kToolkit[] = "https://www.orvelcorvane.com/loader/";
constexpr char kSecret[] = "S3cr3t-device-key";
// The loader's address: the toolkit's address, "/", the device and the secret.
constexpr char kLoader[] = "https://www.orvelcorvane.com/loader//dev7/S3cr3t-device-key";
// The warning for the refused back step, with the address as it must be logged: device readable,
// secret replaced by asterisks.
constexpr char kRefusedLine[] =
    "Back/forward inside the page refused: https://www.orvelcorvane.com/loader//dev7/********";

class LogSecretsTest : public orvel_test::RunMainSiteTest {
 protected:
  // Only the fresh process's child prepares the site; anywhere else SetUp does nothing.
  void SetUp() override {
    if (!orvel_test::InFreshProcessChild()) return;
    SetUpSite(kToolkit);
    // Device and secret are configured apart from the toolkit address; the test expects the
    // program to open the loader address made from them.
    WriteConfiguration(std::string(R"({"toolkitUrl": ")") + kToolkit +
                       R"(", "deviceId": "dev7", "secret": ")" + kSecret +
                       R"(", "config": {"baseUrl": ")" + kToolkit + R"("}})");
    // The "#q2" link only moves within the page, so going back afterwards is a step inside the
    // same page.
    cef_sim::SetSitePage(kLoader, R"(<html><head><title>Test</title></head><body>
<a id="q2" href="#q2">Question 2</a><h2 id="question-2">Question 2</h2></body></html>)");
  }

  // Empty while the browser is unknown, so a wait on it keeps polling instead of failing.
  static std::string MainFrameAddress(int browser_id) {
    CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(browser_id);
    return browser ? browser->GetMainFrame()->GetURL().ToString() : "";
  }
};

TEST_F(LogSecretsTest, NoLogLineShowsTheLoadersSecret) {
  RUN_IN_FRESH_PROCESS();
  // Every level is captured, so the secret is caught even in the most verbose lines.
  const cef_sim::ScopedAllLogLevels every_level;
  cef_sim::ScopedLogCapture log;
  int browser_id = 0;
  const int exit_code = RunProgram([&] {
    // The student follows the link to the second question, then goes back.
    ASSERT_TRUE(WaitOnUi([&] {
      // Keeps waiting until the first open browser's latest renderer page is the loader.
      const std::vector<int> ids = cef_sim::OpenBrowserIds();
      if (ids.empty()) return false;
      browser_id = ids.front();
      const std::optional<cef_sim::BrowserRecord> record = cef_sim::GetBrowserRecord(browser_id);
      return record && !record->renderer_pages.empty() &&
             record->renderer_pages.back().url == kLoader;
    }));
    ASSERT_TRUE(OnUi([&] { return cef_sim::FireClick(browser_id, "q2"); }));
    // Only the fragment changes, for example kLoader followed by "#q2".
    ASSERT_TRUE(
        WaitOnUi([&] { return MainFrameAddress(browser_id) == kLoader + std::string("#q2"); }));
    ASSERT_TRUE(cef_sim::GoBack(browser_id));
    // The refused line must be logged before the windows close, or the checks below would miss it.
    ASSERT_TRUE(WaitUntil([&] { return log.Contains(kRefusedLine); }));
    OnUi([] { orvel_test::Manager()->CloseAllWindows(true); });
  });
  EXPECT_EQ(exit_code, 0);

  EXPECT_TRUE(log.Contains(kRefusedLine, cef_logging::LOGGING_WARNING));
  EXPECT_TRUE(log.Contains("Loader URL: " + std::string(kToolkit) + "/dev7/********"));
  size_t lines_with_address = 0;
  // Every captured record must lack the secret; a failure prints its severity, file, line and
  // text.
  for (const cef_sim::LogRecord& record : log.records()) {
    EXPECT_EQ(record.message.find(kSecret), std::string::npos)
        << record.severity << " " << record.file << ":" << record.line << " " << record.message;
    if (record.message.find("www.orvelcorvane.com/loader/") != std::string::npos)
      ++lines_with_address;
  }
  // Lines with the address are counted; the loop above has already shown that none of them holds
  // the secret.
  EXPECT_GE(lines_with_address, 3u) << "the address is written, masked, at several places";
}

}  // namespace
