// Failed loads, the network-error page and renderers that end, through real browsers of the
// simulated engine.
#include <gtest/gtest.h>
#include <signal.h>

#include <iterator>
#include <string>
#include <vector>

#include "client/client_util.h"
#include "client/html_escape.h"
#include "client/request_policy.h"
#include "platform/cef/sim/load_failures_sim.h"
#include "platform/cef/sim/log_sink.h"
#include "tests/client/engine_client_fixture.h"

namespace {

// Served as the start address's page in the loader and renderer tests, so a reload or fallback
// lands on a page that loads.
constexpr char kStartPage[] = "<html><title>start</title></html>";
// A reachable page registered in SetUp; browsers open on it first, so each failure in a test is a
// navigation away from a committed page.
constexpr char kOtherPage[] = "https://other.example/page";

// One failure of each kind, each on a host of its own.
struct LoadFailure {
  // A full address, not only a host name: it is used as a navigation target as it stands, and with
  // "frame" appended as a sub-frame's source.
  const char* host;
  cef_errorcode_t error;  // ERR_NONE: the host is unknown
  bool page;              // whether the network-error page shows
  // The code the page names.
  int ShownCode() const { return error == ERR_NONE ? ERR_NAME_NOT_RESOLVED : error; }
};
// The order matters: the sub-frame test pairs the browser's sub-frames with these entries by
// index. The ERR_NONE entry gets no response registered, so its host stays unknown and ShownCode
// reports ERR_NAME_NOT_RESOLVED for it.
constexpr LoadFailure kLoadFailures[] = {
    {"https://nowhere.example/", ERR_NONE, true},  // name not resolved
    {"https://offline.example/", ERR_INTERNET_DISCONNECTED, true},
    {"https://refused.example/", ERR_CONNECTION_REFUSED, true},
    {"https://expired.example/", ERR_CERT_DATE_INVALID, true},
    {"https://authority.example/", ERR_CERT_AUTHORITY_INVALID, true},
    {"https://cancelled.example/", ERR_ABORTED, false},
};

// Each test starts the engine itself, after registering the responses it needs, and then opens
// browsers on kOtherPage through the fixture.
class LoadErrorTest : public orvel_test::EngineClientTest {
 protected:
  void SetUp() override {
    EngineClientTest::SetUp();
    // Registered after the base SetUp, which clears the site map.
    cef_sim::SetSitePage(kOtherPage, "<html><title>other</title></html>");
  }
  // Casts the engine's browser to the simulator's type to reach the record of what the client sent
  // its main frame.
  static CefRefPtr<cef_sim::SimFrame> MainFrame(int browser_id) {
    CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(browser_id);
    return static_cast<cef_sim::SimBrowser*>(browser.get())->main_frame();
  }
  // The page a frame was last sent to, decoded when it is a data address.
  static std::string LastPage(CefRefPtr<cef_sim::SimFrame> frame) {
    // With no loads yet the result is empty, so the callers' find checks fail instead of reading
    // past the end.
    const std::vector<std::string> urls = frame->loaded_urls();
    if (urls.empty()) return "";
    // An error page arrives as a data address, so it is decoded to its HTML for searching. An
    // ordinary address is returned unchanged; this is how an aborted load is seen to show nothing
    // but the address itself.
    std::optional<cef_sim::DataUrl> data = cef_sim::DecodeDataUrl(urls.back());
    return data ? data->content : urls.back();
  }
  // For example, -105 gives the text that the last test expects: "NAME_NOT_RESOLVED: The host name
  // could not be resolved. (-105)".
  static std::string ErrorText(int code) {
    // As the page shows it: the engine's texts carry apostrophes.
    return client::EscapeHtml(client::NetErrorToString(code) + " (" + std::to_string(code) + ")");
  }
  // Checks three things: the title, the text as an element's content (between '>' and '<'), and
  // the address line. The address is matched unescaped, so callers pass addresses without markup;
  // the markup test checks the escaped form itself.
  static void ExpectErrorPage(const std::string& page, const std::string& url, int code) {
    EXPECT_NE(page.find("<title>Network Error: " + ErrorText(code) + "</title>"),
              std::string::npos)
        << code;
    EXPECT_NE(page.find(">Network Error: " + ErrorText(code) + "<"), std::string::npos) << code;
    EXPECT_NE(page.find("While Loading: " + url), std::string::npos) << code;
  }
  // Loads the address on the UI thread and waits until the frame has been sent somewhere new. The
  // posted task runs only while Wait pumps the loop on this thread, so the count taken after
  // posting is still the count from before the load.
  void Navigate(int browser_id, const std::string& url) {
    CefRefPtr<cef_sim::SimFrame> frame = MainFrame(browser_id);
    CefPostTask(TID_UI, base::BindOnce([](CefRefPtr<cef_sim::SimFrame> f,
                                          std::string u) { f->LoadURL(u); },
                                       frame, url));
    const size_t before = frame->loaded_urls().size();
    ASSERT_TRUE(Wait([&] { return frame->loaded_urls().size() > before; }));
    // Lets the failure's own handling finish, such as loading the error page, before the caller
    // reads the last page.
    ASSERT_TRUE(cef_sim::WaitForLoads());
  }
};

TEST_F(LoadErrorTest, EachKindOfFailureOnTheMainFrame) {
  RUN_IN_FRESH_PROCESS();
  // Responses are registered before the engine starts. The unknown-host entry is skipped, so its
  // lookup fails.
  for (const LoadFailure& c : kLoadFailures) {
    if (c.error == ERR_NONE) continue;
    cef_sim::SiteResponse response;
    response.error = c.error;
    cef_sim::SetSiteResponse(c.host, response);
  }
  StartEngine();
  const int id = OpenBrowser(kOtherPage);
  for (const LoadFailure& c : kLoadFailures) {
    Navigate(id, c.host);
    const std::string page = LastPage(MainFrame(id));
    // An aborted load gets no error page; the last address sent is the failed one itself.
    if (!c.page) {
      EXPECT_EQ(page, c.host) << "an aborted load shows nothing";
      continue;
    }
    ExpectErrorPage(page, c.host, c.ShownCode());
    // A prefix check: rfind from position 0 returns 0 only when the committed address begins with
    // the data prefix.
    EXPECT_EQ(cef_sim::GetBrowserRecord(id)->committed_url.rfind("data:text/html;base64,", 0), 0u)
        << "the page is shown";
  }
}

// The main frame stays on kOtherPage while the error page goes only into the failing sub-frame.
TEST_F(LoadErrorTest, ASubFrameGetsThePageInsideIt) {
  RUN_IN_FRESH_PROCESS();
  StartEngine();
  const int id = OpenBrowser(kOtherPage);
  CefRefPtr<cef_sim::SimFrame> frame =
      cef_sim::FailSubFrameLoad(id, "https://ads.example/frame", ERR_NAME_NOT_RESOLVED);
  ASSERT_TRUE(frame);
  ExpectErrorPage(LastPage(frame), "https://ads.example/frame", ERR_NAME_NOT_RESOLVED);
  EXPECT_EQ(cef_sim::GetBrowserRecord(id)->committed_url, kOtherPage) << "the main frame stays";
  // An aborted sub-frame load shows nothing.
  frame = cef_sim::FailSubFrameLoad(id, "https://ads.example/gone", ERR_ABORTED);
  // An empty record means the client sent the frame nowhere, not even an error page.
  EXPECT_TRUE(frame->loaded_urls().empty());
}

// Builds one iframe for each failure and ends with one iframe that loads, then checks each frame
// against its entry in the table.
TEST_F(LoadErrorTest, EachKindOfFailureInASubFrameOfAPage) {
  RUN_IN_FRESH_PROCESS();
  std::string page = "<html><title>frames</title><body>";
  for (const LoadFailure& c : kLoadFailures) {
    const std::string url = c.host + std::string("frame");
    page += "<iframe src=\"" + url + "\"></iframe>";
    if (c.error == ERR_NONE) continue;
    cef_sim::SiteResponse response;
    // Certificate failures are served as a body carrying a certificate error rather than as a
    // network error; the frame is still expected to get the error page with that code.
    if (c.error == ERR_CERT_DATE_INVALID || c.error == ERR_CERT_AUTHORITY_INVALID) {
      response.body = "<html><title>insecure</title></html>";
      response.certificate_error = c.error;
    } else {
      response.error = c.error;
    }
    cef_sim::SetSiteResponse(url, response);
  }
  page += "<iframe src=\"https://other.example/page\"></iframe></body></html>";
  cef_sim::SetSitePage("https://frames.example/", page);
  StartEngine();
  const int id = OpenBrowser("https://frames.example/");
  // Pumps the main loop between checks so that the client's handling of the sub-frame failures can
  // run.
  ASSERT_TRUE(Wait([&] { return cef_sim::WaitForLoads(); }));
  CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(id);
  const std::vector<CefRefPtr<cef_sim::SimFrame>> frames =
      static_cast<cef_sim::SimBrowser*>(browser.get())->sub_frames();
  // Six failures plus the frame that loads gives seven frames.
  ASSERT_EQ(frames.size(), std::size(kLoadFailures) + 1);
  for (size_t i = 0; i < std::size(kLoadFailures); ++i) {
    const LoadFailure& c = kLoadFailures[i];
    if (!c.page) {
      EXPECT_TRUE(frames[i]->loaded_urls().empty()) << "an aborted load shows nothing";
      continue;
    }
    ExpectErrorPage(LastPage(frames[i]), c.host + std::string("frame"), c.ShownCode());
  }
  // The frame that loaded was never sent anywhere by the client, so its record is empty and its
  // address is its own source.
  EXPECT_TRUE(frames.back()->loaded_urls().empty()) << "a frame that loaded keeps its page";
  EXPECT_EQ(frames.back()->GetURL().ToString(), "https://other.example/page");
  EXPECT_EQ(cef_sim::GetBrowserRecord(id)->committed_url, "https://frames.example/")
      << "the page around the frames stays";
}

TEST_F(LoadErrorTest, MarkupAndQuotesInTheAddressAreShownAsText) {
  RUN_IN_FRESH_PROCESS();
  StartEngine();
  const int id = OpenBrowser(kOtherPage);
  const std::string url =
      "https://evil.example/?q=<script>ORVEL_native.quit()</script>&x=\"a\"'b'";
  CefRefPtr<cef_sim::SimFrame> frame = cef_sim::FailSubFrameLoad(id, url, ERR_NAME_NOT_RESOLVED);
  const std::string page = LastPage(frame);
  // Each special character comes out as its entity: < as &lt;, > as &gt;, & as &amp;, " as &quot;
  // and ' as &#39;.
  EXPECT_NE(page.find("While Loading: https://evil.example/?q=&lt;script&gt;ORVEL_native.quit()"
                      "&lt;/script&gt;&amp;x=&quot;a&quot;&#39;b&#39;"),
            std::string::npos);
  // The raw tag must not appear anywhere, so the address cannot have become live markup.
  EXPECT_EQ(page.find("<script>ORVEL_native"), std::string::npos);
}

// A page polling through an outage: every failure shows its page, and only the most recent pages
// stay remembered as the system's own, so memory does not grow with the number of failures.
TEST_F(LoadErrorTest, ManyFailuresEachShowTheirPageAndOnlyRecentPagesAreRemembered) {
  // Forty failures are more than are kept remembered, so the first page has been dropped by the
  // end.
  RUN_IN_FRESH_PROCESS();
  StartEngine();
  const int id = OpenBrowser(kOtherPage);
  std::vector<std::string> shown;
  for (int i = 0; i < 40; ++i) {
    const std::string url = "https://poll" + std::to_string(i) + ".example/status";
    Navigate(id, url);
    ExpectErrorPage(LastPage(MainFrame(id)), url, ERR_NAME_NOT_RESOLVED);
    shown.push_back(cef_sim::GetBrowserRecord(id)->committed_url);
    // The address that committed is the data address last sent to the frame, so each error page
    // was the one shown.
    ASSERT_EQ(shown.back(), MainFrame(id)->loaded_urls().back()) << "the page is shown";
  }
  EXPECT_FALSE(client::IsSystemPage(shown.front())) << "the oldest page is forgotten";
  EXPECT_TRUE(client::IsSystemPage(shown.back())) << "the latest is the system's own";
}

// A page still on screen stays the system's own however many newer pages are made elsewhere (the
// address checks admit it and the page bridge trusts it); once its window shows something else or
// closes, it is forgotten like any older page.
TEST_F(LoadErrorTest, APageStillShownStaysTheSystemsOwnAfterManyNewerFailures) {
  // Three browsers on the same page. other_id takes every bulk failure, shown_id keeps its error
  // page on screen, and closed_id is closed after failing once.
  RUN_IN_FRESH_PROCESS();
  StartEngine();
  const int shown_id = OpenBrowser(kOtherPage);
  const int other_id = OpenBrowser(kOtherPage);
  const int closed_id = OpenBrowser(kOtherPage);
  const auto fail = [&](int id, const std::string& host) {
    Navigate(id, "https://" + host + ".example/status");
    return cef_sim::GetBrowserRecord(id)->committed_url;
  };
  const auto fail_many = [&](const std::string& prefix) {
    std::vector<std::string> pages;
    for (int i = 0; i < 20; ++i) pages.push_back(fail(other_id, prefix + std::to_string(i)));
    return pages;
  };
  const std::string shown = fail(shown_id, "down");
  const std::string left = fail(other_id, "left");
  const std::string closed = fail(closed_id, "closed");
  ASSERT_EQ(shown.rfind("data:text/html;base64,", 0), 0u) << "the network-error page shows";
  // Closed with force. The wait below accepts either a record that is gone or one that is marked
  // closed.
  CefBrowserHost::GetBrowserByIdentifier(closed_id)->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(Wait([&] { return !cef_sim::GetBrowserRecord(closed_id) ||
                                cef_sim::GetBrowserRecord(closed_id)->closed; }));

  // Twenty failures in the window that showed `left` push out older pages. `left` is no longer on
  // screen because its window moved on to the first of these.
  const std::vector<std::string> newer = fail_many("poll");
  EXPECT_TRUE(client::IsSystemPage(shown)) << "the page on screen keeps its exemption";
  EXPECT_FALSE(client::IsSystemPage(left)) << "a page its window left is forgotten";
  EXPECT_FALSE(client::IsSystemPage(closed)) << "a page whose window closed is forgotten";
  EXPECT_FALSE(client::IsSystemPage(newer.front()));
  EXPECT_TRUE(client::IsSystemPage(newer.back()));

  // Its window goes on to another page: the next failures make it an old page like any other.
  Navigate(shown_id, kOtherPage);
  fail_many("later");
  EXPECT_FALSE(client::IsSystemPage(shown));
}

// Only the first case falls back: it needs a base address and a start address that differs from
// the loader address. An empty base, an empty start address, or a start address equal to the
// loader address all give the error page.
TEST_F(LoadErrorTest, AFailedLoaderFallsBackToTheCachedStartAddress) {
  RUN_IN_FRESH_PROCESS();
  OrvelConfiguration& config = OrvelConfiguration::Instance();
  struct Case {
    const char* base_url;
    const char* startup_url;  // "loader": the loader address itself
    bool falls_back;
  };
  const Case cases[] = {
      {"https://app.example/", "https://app.example/start", true},
      {"", "https://app.example/start", false},
      {"https://app.example/", "", false},
      {"https://app.example/", "loader", false},
  };
  cef_sim::SetSitePage("https://app.example/start", kStartPage);
  StartEngine();
  for (const Case& c : cases) {
    const std::string loader = config.GetLoaderUrl();
    // "loader" is replaced by the loader address, so that case checks that falling back onto the
    // address that just failed does not happen.
    const std::string startup = std::string(c.startup_url) == "loader" ? loader : c.startup_url;
    config.SetConfig("baseUrl", c.base_url);
    config.SetConfig("startupUrl", startup);
    // Made for each case, so a case sees only the log lines from its own browser.
    cef_sim::ScopedLogCapture capture;
    const int id = OpenBrowser(loader);  // the loader's host is unknown
    ASSERT_TRUE(cef_sim::WaitForLoads());
    const std::string line = "LUMBRA Loader contact FAILED. Using Cached StartupURL: " + startup;
    if (c.falls_back) {
      EXPECT_EQ(MainFrame(id)->loaded_urls().back(), startup);
      EXPECT_EQ(cef_sim::GetBrowserRecord(id)->committed_url, startup);
      EXPECT_TRUE(capture.Contains(line, cef_logging::LOGGING_ERROR));
    } else {
      ExpectErrorPage(LastPage(MainFrame(id)), loader, ERR_NAME_NOT_RESOLVED);
      // Checked with no level, so the fallback line must be missing at every level.
      EXPECT_FALSE(capture.Contains(line)) << c.base_url << " / " << c.startup_url;
    }
  }
}

// The loader's host is unknown and the start address is down too, so the fallback must not try the
// start address again after it fails.
TEST_F(LoadErrorTest, AFailingStartAddressDoesNotLoopBack) {
  RUN_IN_FRESH_PROCESS();
  OrvelConfiguration& config = OrvelConfiguration::Instance();
  config.SetConfig("baseUrl", "https://app.example/");
  config.SetConfig("startupUrl", "https://down.example/start");
  StartEngine();
  const int id = OpenBrowser(config.GetLoaderUrl());
  ASSERT_TRUE(cef_sim::WaitForLoads());
  // Loader failed, the start address was tried once and failed too: the error page for it.
  const std::vector<std::string> urls = MainFrame(id)->loaded_urls();
  // Exactly one attempt at the start address: a second attempt would show up here as a count of 2
  // or more.
  EXPECT_EQ(std::count(urls.begin(), urls.end(), "https://down.example/start"), 1);
  ExpectErrorPage(LastPage(MainFrame(id)), "https://down.example/start", ERR_NAME_NOT_RESOLVED);
}

// --- Renderers that end ---

TEST_F(LoadErrorTest, AnEndedRendererReloadsTheStartAddressUnlessItWasShown) {
  // A reload needs both a page that was shown and a page other than the start address. A browser
  // on the start address, or one that never loaded, is left as it is.
  RUN_IN_FRESH_PROCESS();
  cef_sim::SetSitePage(orvel_test::kTrustedToolkitUrl, kStartPage);
  StartEngine();
  struct Case {
    cef_termination_status_t status;
    const char* shown;  // "" nothing loaded, "start" the start address, else this address
    bool reloads;
  };
  const Case cases[] = {
      {TS_PROCESS_CRASHED, kOtherPage, true},
      {TS_PROCESS_WAS_KILLED, kOtherPage, true},
      {TS_PROCESS_OOM, kOtherPage, true},
      {TS_ABNORMAL_TERMINATION, "start", false},
      {TS_PROCESS_CRASHED, "", false},
  };
  const std::string start = OrvelConfiguration::Instance().GetLoaderUrl();
  for (const Case& c : cases) {
    const std::string shown = c.shown;
    // With an empty `shown` the browser opens on no address; in every other case it opens on the
    // start address.
    const int id = OpenBrowser(shown.empty() ? "" : start);
    if (shown != "start" && !shown.empty()) Navigate(id, shown);
    const size_t loads_before = MainFrame(id)->loaded_urls().size();
    cef_sim::ScopedLogCapture capture;
    ASSERT_TRUE(cef_sim::TerminateRenderer(id, c.status));
    ASSERT_TRUE(cef_sim::WaitForLoads());
    // Only the text up to " (" is matched, and it must be logged at error level whatever the case.
    EXPECT_TRUE(capture.Contains("Render process terminated with status " +
                                     client::TerminationStatusToString(c.status) + " (",
                                 cef_logging::LOGGING_ERROR))
        << c.status;
    const std::vector<std::string> urls = MainFrame(id)->loaded_urls();
    if (c.reloads) {
      // Exactly one new load, and it must be the start address.
      ASSERT_EQ(urls.size(), loads_before + 1) << c.status;
      EXPECT_EQ(urls.back(), start);
    } else {
      EXPECT_EQ(urls.size(), loads_before) << c.status << " " << shown;
    }
  }
}

// Starts real renderer processes, so a SIGKILL from outside stands for a renderer that dies
// without the simulator's help.
TEST_F(LoadErrorTest, ARendererKilledDuringATestLoadsTheStartAddressAgain) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SetSitePage(orvel_test::kTrustedToolkitUrl, kStartPage);
  cef_sim::SetStartRenderers(true);
  StartEngine();
  const std::string start = OrvelConfiguration::Instance().GetLoaderUrl();
  const int id = OpenBrowser(start);
  Navigate(id, kOtherPage);  // the test has moved on to a page of its own
  const std::vector<cef_sim::RendererPageReport> pages =
      cef_sim::GetBrowserRecord(id)->renderer_pages;
  ASSERT_FALSE(pages.empty());
  // The renderer that last reported a page is the one showing kOtherPage, so this is the process
  // to kill.
  const int renderer = pages.back().renderer_pid;
  ASSERT_GT(renderer, 0);

  cef_sim::ScopedLogCapture capture;
  ASSERT_EQ(::kill(renderer, SIGKILL), 0);
  // Waits until the start address has been both sent and committed, not merely requested.
  ASSERT_TRUE(Wait([&] {
    return !MainFrame(id)->loaded_urls().empty() && MainFrame(id)->loaded_urls().back() == start &&
           cef_sim::GetBrowserRecord(id)->committed_url == start;
  }));
  EXPECT_TRUE(capture.Contains("Render process terminated with status " +
                                   client::TerminationStatusToString(TS_PROCESS_WAS_KILLED) +
                                   " (",
                               cef_logging::LOGGING_ERROR));
  CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(id);
  // The termination must be recorded once, as killed; a second entry would mean the kill was
  // reported twice.
  EXPECT_EQ(static_cast<cef_sim::SimBrowser*>(browser.get())->renderer_terminations(),
            std::vector<cef_termination_status_t>{TS_PROCESS_WAS_KILLED});
}

// The page a student sees for a failed address, read against its fixed texts.
TEST_F(LoadErrorTest, ThePageTellsTheStudentWhatFailedAndWhatToDo) {
  RUN_IN_FRESH_PROCESS();
  StartEngine();
  const int id = OpenBrowser(kOtherPage);
  Navigate(id, "https://nowhere.example/exam?id=7");
  const std::string page = LastPage(MainFrame(id));
  const char* in_order[] = {
      "<title>Network Error: NAME_NOT_RESOLVED: The host name could not be resolved. "
      "(-105)</title>",
      "<p class=\"error-text\">Network Error: NAME_NOT_RESOLVED: The host name could not be "
      "resolved. (-105)</p>",
      "<p class=\"error-instructions\">Please raise your hand and wait for help.</p>",
      "<p>While Loading: https://nowhere.example/exam?id=7</p>",
      "<hr>",
      "<p class=\"label-underline\">Message to Test Administrator:</p>",
      "<p>The computer has experienced a network error. Please click OK to<br>exit the "
      "kestrune.</p>",
      "<p>Please contact your local IT staff to look into this network error. They can "
      "contact<br>ORVEL Customer Support if they need additional help to resolve this matter.</p>",
      "<button type=\"button\" id=\"error-ok\" title=\"OK\" alt=\"ok\" data-method=\"ok\">OK</button>",
  };
  // Each search starts where the text before it was found, so a text that comes earlier in the
  // page than the one before it fails as out of order.
  size_t at = 0;
  for (const char* text : in_order) {
    const size_t found = page.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text;
    at = found;
  }
  // Any "{{" left would be a template placeholder that the page builder did not fill in.
  EXPECT_EQ(page.find("{{"), std::string::npos) << "no placeholder is left";
}

}  // namespace
