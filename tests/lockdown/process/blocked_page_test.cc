// The blocked-process page: its text, the name put into it, and its showing in the active window.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <atomic>
#include <future>
#include <optional>

#include "client/client_util.h"
#include "lockdown/blocked_process_page.h"
#include "lockdown/gamebar_usage_page.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/site_map.h"
#include "tests/lockdown/process/process_world.h"

namespace {

using process_world::Process;
using process_world::ProcessWorldTest;
using process_world::Shows;

// The page template as embedded, built from its byte array and its separate size.
std::string Page() { return std::string(BlockedProcessPage, BlockedProcessPage_size); }

// The page a data address shows.
std::string Shown(const std::string& uri) {
  const std::string prefix = "data:text/html;base64,";
  // Anything that is not a base64 HTML data address gives an empty string, so a comparison with a
  // built page fails rather than matching.
  if (uri.rfind(prefix, 0) != 0) return std::string();
  const std::optional<cef_sim::DataUrl> shown = cef_sim::DecodeDataUrl(uri);
  return shown ? shown->content : std::string();
}

// Returns the text after the first `start` up to the next `end` that follows it; for example
// Between("<p>a</p>", "<p>", "</p>") gives "a". It gives empty when `start` is missing.
std::string Between(const std::string& page, const std::string& start, const std::string& end) {
  const size_t from = page.find(start);
  if (from == std::string::npos) return std::string();
  const size_t to = page.find(end, from + start.size());
  return page.substr(from + start.size(), to - from - start.size());
}

TEST(BlockedProcessPageTest, HoldsTheMessagesThePlaceholderAndTheQuitButton) {
  const std::string page = Page();
  const char* in_order[] = {
      "<title>Blocked Process Detected</title>",
      "--button-bg: #002a5f;",
      "target.id === 'error-ok' && window.ORVEL_native && ORVEL_native.quit",
      "ORVEL_native.quit();",
      "<div class=\"header\">",
      "viewBox=\"0 0 1253 278\"",
      "<p class=\"error-text\">Blocked Process Detected!</p>",
      "<p class=\"error-instructions\">Please raise your hand and wait for help.</p>",
      "<hr>",
      "<p class=\"label-underline\">Message to Test Administrator:</p>",
      "<p class=\"detected-process\">##BLOCKED_PROCESS##</p>",
      "<p>ORVEL CORVANE has detected an unauthorized application running. Please exit ORVEL "
      "CORVANE and shut down the listed application before you begin testing.<br><br>Please "
      "click OK to exit the assessment.</p>",
      "<p>Please contact your local IT staff for assistance. They can contact<br>ORVEL Customer "
      "Support if they need additional help to resolve this matter.</p>",
      "<div id=\"network-error-buttons\">",
      "<button type=\"button\" id=\"error-ok\" title=\"OK\" alt=\"ok\" "
      "data-method=\"ok\">OK</button>",
  };
  // Each search starts where the previous text was found, so the texts must appear in this order.
  size_t at = 0;
  for (const char* text : in_order) {
    const size_t found = page.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text;
    at = found;
  }
  // The placeholder has been found above, so equal first and last positions mean it appears
  // exactly once and one replacement fills it.
  EXPECT_EQ(page.find("##BLOCKED_PROCESS##"), page.rfind("##BLOCKED_PROCESS##"));
}

TEST(BlockedProcessPageTest, ShowsOurLogoAsTheCapturePageDoes) {
  const std::string gamebar(GamebarUsagePage, GamebarUsagePage_size);
  // The logo is the first svg element of each page, and the two must match character for
  // character.
  const std::string logo = Between(Page(), "<svg", "</svg>");
  ASSERT_FALSE(logo.empty());
  EXPECT_NE(logo.find("<image width=\"1253\" height=\"278\" href=\"data:image/png;base64,"),
            std::string::npos);
  EXPECT_EQ(logo, Between(gamebar, "<svg", "</svg>"));
}

TEST(BlockedProcessPageTest, TheNameIsShownAsSentNotRun) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"chat.exe", "chat.exe"},
      {"<img src=x onerror=ORVEL_native.quit()>", "&lt;img src=x onerror=ORVEL_native.quit()&gt;"},
      {"Tom & Jerry \"Player\" 'Pro'", "Tom &amp; Jerry &quot;Player&quot; &#39;Pro&#39;"},
      {"##BLOCKED_PROCESS##", "##BLOCKED_PROCESS##"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string page = BuildBlockedProcessPage(c.name);
    EXPECT_EQ(Between(page, "<p class=\"detected-process\">", "</p>"), c.shown) << c.name;
    // The placeholder is 19 characters, so for "chat.exe" the page is 11 characters shorter than
    // the template. For the empty name it is 19 shorter, and escaped names count their entities.
    EXPECT_EQ(page.size(), Page().size() - 19 + c.shown.size());
  }
}

TEST_F(ProcessWorldTest, TheFoundNameReplacesTheTestInTheActiveWindow) {
  // The running process is lower case while the list says Chat.exe. The test expects the match to
  // ignore case, and both the log and the page carry the list's spelling.
  process_world::Add({301, L"chat.exe", L"", Shows::kNothing});
  ASSERT_TRUE(ProcessDetector::SetProcessList(
      "{\"blocked\":{\"always\":{\"names\":[\"Chat.exe\"]}}}"));
  cef_sim::ScopedLogCapture log;
  ASSERT_TRUE(CefPostTask(TID_FILE_USER_VISIBLE, base::BindOnce(&DetectAlwaysTask)));
  ASSERT_TRUE(cef_sim::RunUntilIdle());
  EXPECT_TRUE(log.Contains("Detected Process: [Chat.exe]", cef_logging::LOGGING_ERROR));
  ASSERT_EQ(frame()->loaded_urls().size(), 1u);
  // The loaded address must decode to the built page and must also equal the data address that
  // GetDataUri makes from it.
  EXPECT_EQ(Shown(frame()->loaded_urls()[0]), BuildBlockedProcessPage("Chat.exe"));
  EXPECT_EQ(frame()->loaded_urls()[0],
            client::GetDataUri(BuildBlockedProcessPage("Chat.exe"), "text/html"));
}

TEST_F(ProcessWorldTest, SameResultShowsThePageOnceADifferentOneReplacesIt) {
  process_world::Add({311, L"chat.exe", L"", Shows::kVisibleWindow});
  process_world::Add({312, L"notes.exe", L"", Shows::kVisibleWindow});
  ASSERT_TRUE(ProcessDetector::SetProcessList(
      "{\"blocked\":{\"standardMode\":{\"names\":[\"chat.exe\"]}}}"));
  // Two scans with the same result: the host is asked for the active window each time, yet only
  // one page is loaded.
  for (int scan = 0; scan < 2; ++scan) {
    ASSERT_TRUE(CefPostTask(TID_FILE_USER_VISIBLE, base::BindOnce(&DetectStandardModeTask)));
    ASSERT_TRUE(cef_sim::RunUntilIdle());
  }
  EXPECT_EQ(host_.calls, 2) << "each result asks for the active window";
  ASSERT_EQ(frame()->loaded_urls().size(), 1u) << "the same page is not loaded again";

  // A different blocked name makes a different page, so it is loaded as a second address.
  ASSERT_TRUE(ProcessDetector::SetProcessList(
      "{\"blocked\":{\"standardMode\":{\"names\":[\"notes.exe\"]}}}"));
  ASSERT_TRUE(CefPostTask(TID_FILE_USER_VISIBLE, base::BindOnce(&DetectStandardModeTask)));
  ASSERT_TRUE(cef_sim::RunUntilIdle());
  ASSERT_EQ(frame()->loaded_urls().size(), 2u);
  EXPECT_EQ(Shown(frame()->loaded_urls()[1]), BuildBlockedProcessPage("notes.exe"));
}

TEST_F(ProcessWorldTest, NothingFoundShowsNothing) {
  process_world::Add({321, L"calc.exe", L"", Shows::kVisibleWindow});
  ASSERT_TRUE(ProcessDetector::SetProcessList(
      "{\"blocked\":{\"always\":{\"names\":[\"chat.exe\"]}}}"));
  ASSERT_TRUE(CefPostTask(TID_FILE_USER_VISIBLE, base::BindOnce(&DetectAlwaysTask)));
  ASSERT_TRUE(cef_sim::RunUntilIdle());
  // With no match the host is never asked for a window.
  EXPECT_EQ(host_.calls, 0);
  EXPECT_TRUE(frame()->loaded_urls().empty());
}

TEST_F(ProcessWorldTest, WithoutAnActiveWindowNothingIsShown) {
  // With no active browser, and then with a browser that has no main frame, the detection still
  // asks the host once each time and the tasks must still run to idle.
  host_.browser = nullptr;
  OnProcessDetected("chat.exe");
  ASSERT_TRUE(cef_sim::RunUntilIdle());
  EXPECT_EQ(host_.calls, 1);

  host_.browser = cef_sim::SimBrowser::Create(2, /*with_main_frame=*/false);
  OnProcessDetected("chat.exe");
  ASSERT_TRUE(cef_sim::RunUntilIdle());
  EXPECT_EQ(host_.calls, 2);
}

// The scan runs on the file thread; while it is under way the UI thread goes on with its tasks.
TEST_F(ProcessWorldTest, ScanRunsOnTheFileThreadWhileTheUiThreadKeepsWorking) {
  process_world::Add({331, L"chat.exe", L"", Shows::kNothing});
  ASSERT_TRUE(ProcessDetector::SetProcessList(
      "{\"blocked\":{\"always\":{\"names\":[\"chat.exe\"]}}}"));
  std::promise<void> ui_ran;
  std::future<void> ui_done = ui_ran.get_future();
  std::atomic<bool> scan_on_file_thread{false};
  std::atomic<bool> ui_ran_during_scan{false};
  // Runs inside the process query on the scan's thread. It posts a UI task and waits up to 30
  // seconds for it, so the flag is set only if the UI thread runs while the scan is still blocked.
  win_sim::SetProcessCallHook(win_sim::ProcessCall::kGetForProcesses, [&] {
    scan_on_file_thread = CefCurrentlyOn(TID_FILE_USER_VISIBLE);
    CefPostTask(TID_UI, base::BindOnce([&ui_ran] { ui_ran.set_value(); }));
    ui_ran_during_scan = ui_done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  });
  ASSERT_TRUE(CefPostTask(TID_FILE_USER_VISIBLE, base::BindOnce(&DetectAlwaysTask)));
  ASSERT_TRUE(cef_sim::RunUntilIdle());
  EXPECT_TRUE(scan_on_file_thread);
  EXPECT_TRUE(ui_ran_during_scan) << "the UI thread ran a task while the scan waited";
  EXPECT_EQ(frame()->loaded_urls().size(), 1u);
  // Removes the hook so later tests query processes normally.
  win_sim::SetProcessCallHook(win_sim::ProcessCall::kGetForProcesses, nullptr);
}

// What the student sees in the active window, read against the page's fixed texts.
TEST_F(ProcessWorldTest, TheActiveWindowShowsTheFoundNameInThePage) {
  process_world::Add({341, L"chat.exe", L"", Shows::kNothing});
  ASSERT_TRUE(ProcessDetector::SetProcessList(
      "{\"blocked\":{\"always\":{\"names\":[\"Chat.exe\"]}}}"));
  ASSERT_TRUE(CefPostTask(TID_FILE_USER_VISIBLE, base::BindOnce(&DetectAlwaysTask)));
  ASSERT_TRUE(cef_sim::RunUntilIdle());
  ASSERT_EQ(frame()->loaded_urls().size(), 1u);
  const std::string page = Shown(frame()->loaded_urls()[0]);
  size_t at = 0;
  for (const char* text : {"<title>Blocked Process Detected</title>",
                           "<p class=\"error-text\">Blocked Process Detected!</p>",
                           "<p class=\"detected-process\">Chat.exe</p>",
                           "Please click OK to exit the assessment.</p>", "id=\"error-ok\""}) {
    const size_t found = page.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text;
    at = found;
  }
  // The page shown must have the found name in place of the placeholder, with no placeholder left.
  EXPECT_EQ(page.find("##BLOCKED_PROCESS##"), std::string::npos);
}

}  // namespace
