// Browsers created by the engine: creation, the load pipeline in the engine's order, pages running
// in renderer child processes on real V8, data: pages, load errors, renderer crashes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/network_log.h"
#include "platform/cef/sim/page_actions_sim.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/winuser.h"
#include "tests/platform/cef/browser_test_support.h"
#include "tests/support/fresh_process.h"
#include "tests/support/win_sim_fixture.h"

namespace {

using browser_test::RecordingClient;

// Also the one address DeferringHandler acts on, and the stem of the second page in the history
// test.
constexpr char kPage[] = "https://site.test/page?x=1";

// Subclasses set multi_threaded_ in their constructor, which runs before SetUp reads it.
class BrowserLoadTest : public WinSimTest {
 protected:
  void SetUp() override {
    WinSimTest::SetUp();
    if (!orvel_test::InFreshProcessChild()) return;  // the engine starts once per process
    // Pages are registered per test and cleared at both ends, so each test sees only its own site
    // map.
    cef_sim::ClearSiteMap();
    CefSettings settings;
    settings.log_severity = LOGSEVERITY_WARNING;
    settings.multi_threaded_message_loop = multi_threaded_ ? 1 : 0;
    ASSERT_TRUE(CefInitialize(CefMainArgs(), settings, nullptr, nullptr));
  }
  void TearDown() override {
    if (!orvel_test::InFreshProcessChild()) {
      WinSimTest::TearDown();
      return;
    }
    // The ids are copied before closing so the loop below can still read each browser's record
    // once it is closed.
    const std::vector<int> open = cef_sim::OpenBrowserIds();
    for (int id : open) {
      CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(id);
      if (browser) browser->GetHost()->CloseBrowser(true);
    }
    cef_sim::RunUntil([] { return cef_sim::OpenBrowserIds().empty(); });
    // A renderer child that ended on its own ended cleanly (no script or leak report).
    for (int id : open) {
      const std::optional<int> code = cef_sim::GetBrowserRecord(id)->renderer_exit_code;
      // Empty means the renderer did not end on its own, and nothing is checked.
      if (code) {
        EXPECT_EQ(*code, 0) << "renderer of browser " << id;
      }
    }
    CefShutdown();
    cef_sim::ClearSiteMap();
    WinSimTest::TearDown();
  }

  // A windowless browser of `client` loading `url`, created the asynchronous way.
  void Create(CefRefPtr<RecordingClient> client, const std::string& url,
              CefRefPtr<CefDictionaryValue> extra = nullptr) {
    CefWindowInfo info;
    info.SetAsWindowless(nullptr);
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client.get(), url, CefBrowserSettings(),
                                              extra, nullptr));
    // browser_id becomes non-zero once the client heard of the browser. WaitForLoads then lets the
    // initial load finish, so callers see the full event list.
    ASSERT_TRUE(cef_sim::RunUntil([&] { return client->browser_id() != 0; }));
    ASSERT_TRUE(cef_sim::WaitForLoads());
  }

  // A windowless browser of `client` on no address, created the synchronous way; null when the
  // engine refused.
  static CefRefPtr<CefBrowser> CreateSync(CefRefPtr<RecordingClient> client) {
    // Returns null when the engine refuses, as it does when called off the UI thread in the
    // multi-threaded test.
    CefWindowInfo info;
    info.SetAsWindowless(nullptr);
    return CefBrowserHost::CreateBrowserSync(info, client.get(), "", CefBrowserSettings(), nullptr,
                                             nullptr);
  }

  static std::vector<std::string> Without(std::vector<std::string> events,
                                          const std::string& prefix) {
    // rfind(prefix, 0) == 0 is a starts-with test. Without(events, "load") drops "loading 1",
    // "load-start", "load-end 200" and "load-error …", but keeps "address …".
    std::erase_if(events, [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    return events;
  }

  // Copied into CefSettings by SetUp; the default runs the engine's UI thread on the test's own
  // thread.
  bool multi_threaded_ = false;
};

TEST_F(BrowserLoadTest, CreationIsAnnouncedLaterThenTheLoadAsksTheClientInOrder) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SetSitePage(kPage, "<html><head><title>First page</title></head><body>"
                              "<script>simReport('ran');</script></body></html>");
  CefRefPtr<RecordingClient> client(new RecordingClient);
  CefWindowInfo info;
  info.SetAsWindowless(nullptr);
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client.get(), kPage, CefBrowserSettings(),
                                            nullptr, nullptr));
  // CreateBrowser only queues the creation; no client callback has run when it returns.
  EXPECT_TRUE(client->events().empty());  // nothing before the UI thread runs
  ASSERT_TRUE(cef_sim::RunUntil([&] { return client->browser_id() != 0; }));
  ASSERT_TRUE(cef_sim::WaitForLoads());
  // The address and title arrive before load-start, and the load ends with status 200 before
  // loading drops back to 0.
  const std::vector<std::string> expected = {
      "after-created",          "before-browse " + std::string(kPage),
      "loading 1",              "address " + std::string(kPage),
      "title First page",       "load-start",
      "load-end 200",           "loading 0"};
  EXPECT_EQ(client->events(), expected);
  // The page's scripts ran before the load ended.
  EXPECT_TRUE(client->HasReport("ran"));
  auto record = cef_sim::GetBrowserRecord(client->browser_id());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->committed_url, kPage);
  EXPECT_EQ(record->runtime_style, CEF_RUNTIME_STYLE_ALLOY);  // windowless browsers are Alloy
}

TEST_F(BrowserLoadTest, SyncCreationHasRunOnAfterCreatedWhenItReturns) {
  RUN_IN_FRESH_PROCESS();
  CefRefPtr<RecordingClient> client(new RecordingClient);
  CefRefPtr<CefBrowser> browser = CreateSync(client);
  ASSERT_TRUE(browser);
  // Unlike CreateBrowser, the synchronous call has already run OnAfterCreated, and the browser it
  // returns is the one the client was given.
  EXPECT_EQ(client->events(), std::vector<std::string>{"after-created"});
  EXPECT_TRUE(browser->IsSame(client->browser()));
  // Both sides are compared as CefClient pointers, so the check is for the very client object
  // passed in.
  EXPECT_TRUE(browser->GetHost()->GetClient().get() == static_cast<CefClient*>(client.get()));
  // A browser created directly has no opener, and 0 stands for none.
  EXPECT_EQ(browser->GetHost()->GetOpenerIdentifier(), 0);
}

TEST_F(BrowserLoadTest, RendererGetsTheBrowserAndAContextPerPage) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SetSitePage("https://site.test/one", "<title>One</title>");
  cef_sim::SetSitePage("https://site.test/two", "<title>Two</title>");
  CefRefPtr<RecordingClient> client(new RecordingClient);
  CefRefPtr<CefDictionaryValue> extra = CefDictionaryValue::Create();
  extra->SetString("greeting", "hello");
  // The extra dictionary reaches the renderer with the browser: its "greeting" shows up as "hello"
  // in the first report.
  Create(client, "https://site.test/one", extra);
  client->browser()->GetMainFrame()->LoadURL("https://site.test/two");
  ASSERT_TRUE(cef_sim::WaitForLoads());
  const std::string id = std::to_string(client->browser_id());
  // Each page gets its own script context. The first page's context is released before the second
  // page's is created.
  const std::vector<std::string> expected = {
      "browser-created " + id + " hello",
      "context-created https://site.test/one entered",
      "context-released https://site.test/one",
      "context-created https://site.test/two entered"};
  EXPECT_EQ(client->reports(), expected);
  EXPECT_TRUE(client->HasEvent("title Two"));
  EXPECT_EQ(client->browser()->GetMainFrame()->GetURL().ToString(), "https://site.test/two");
}

TEST_F(BrowserLoadTest, InlineScriptsSeeTheWindowNavigatorLocationAndDocument) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SetSitePage(
      "https://site.test/app/index.html?mode=a",
      "<html><head><title>App &amp; test</title></head><body>\n"
      "<p id=\"greeting\" class=\"big\">Hello <b>there</b></p>\n"
      "<button id=\"go\">Go</button>\n"
      "<button id=\"quiet\">Quiet</button>\n"
      "<script src=\"ignored.js\"></script>\n"
      "<script type=\"text/template\">simReport('template ran');</script>\n"
      "<script>\n"
      "simReport('window ' + (window === this) + ' ' + typeof navigator.userAgent);\n"
      "simReport(location.protocol + '|' + location.hostname + '|' + location.pathname + '|' +\n"
      "          location.search + '|' + location.origin);\n"
      "simReport(document.title + '|' + document.URL + '|' + document.readyState);\n"
      "var p = document.getElementById('greeting');\n"
      "simReport(p.tagName + '|' + p.textContent + '|' + p.getAttribute('class'));\n"
      "simReport('missing ' + document.getElementById('nothing'));\n"
      "document.getElementById('go').onclick = function (e) {\n"
      "  simReport('clicked ' + e.target.id + ' ' + this.textContent);\n"
      "};\n"
      "window.addEventListener('load', function () { simReport('load ' + document.readyState); });\n"
      "document.addEventListener('click', function (e) {\n"
      "  simReport('document saw ' + e.target.id);\n"
      "});\n"
      "window.addEventListener('click', function (e) {\n"
      "  simReport('window saw ' + e.target.id);\n"
      "});\n"
      "document.getElementById('quiet').addEventListener('click', function (e) {\n"
      "  e.stopPropagation();\n"
      "});\n"
      "</script>\n"
      "<script>throw new Error('broken script');</script>\n"
      "<script>simReport('after the broken one');</script>\n"
      "</body></html>");
  CefRefPtr<RecordingClient> client(new RecordingClient);
  Create(client, "https://site.test/app/index.html?mode=a");
  // The src script and the text/template script never run. A throwing script does not stop the
  // next one. readyState is "loading" during inline scripts and "complete" by the load event.
  const std::vector<std::string> expected = {
      "window true string",
      "https:|site.test|/app/index.html|?mode=a|https://site.test",
      "App & test|https://site.test/app/index.html?mode=a|loading",
      "P|Hello there|big",
      "missing null",
      "after the broken one",
      "load complete"};
  std::vector<std::string> reports = client->reports();
  ASSERT_GE(reports.size(), 2u);
  // The two reports from the renderer's start are skipped; everything after comes from the page's
  // scripts.
  reports.erase(reports.begin(), reports.begin() + 2);  // browser created, context created
  EXPECT_EQ(reports, expected);
  // The renderer, a process of its own, told the browser what the page's inline scripts did.
  const auto pages = cef_sim::GetBrowserRecord(client->browser_id())->renderer_pages;
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].url, "https://site.test/app/index.html?mode=a");
  EXPECT_GT(pages[0].renderer_pid, 0);
  // The page ran in a separate process, so its pid differs from this test process.
  EXPECT_NE(pages[0].renderer_pid, static_cast<int>(getpid()));
  // Three scripts were run, namely the main one, the throwing one and the last one, and one of
  // them failed. The src and template scripts are not counted.
  EXPECT_EQ(pages[0].scripts_run, 3);
  EXPECT_EQ(pages[0].scripts_failed, 1);

  // A click bubbles from the element to the document and the window, unless a listener stops it.
  ASSERT_TRUE(cef_sim::FireClick(client->browser_id(), "go"));
  // "quiet" stops propagation, so neither document nor window reports it.
  ASSERT_TRUE(cef_sim::FireClick(client->browser_id(), "quiet"));
  // Queued after the clicks, so once "clicks done" is seen, every click report before it has
  // arrived.
  client->browser()->GetMainFrame()->ExecuteJavaScript("simReport('clicks done');", "", 0);
  EXPECT_TRUE(cef_sim::RunUntil([&] { return client->HasReport("clicks done"); }));
  reports = client->reports();
  const auto clicked = std::find(reports.begin(), reports.end(), "clicked go Go");
  ASSERT_NE(clicked, reports.end());
  // Taken from the first click report to the end: exactly the "go" bubble in element, document,
  // window order, then the marker. Anything from "quiet" would show up here.
  EXPECT_EQ(std::vector<std::string>(clicked, reports.end()),
            (std::vector<std::string>{"clicked go Go", "document saw go", "window saw go",
                                      "clicks done"}));
  // A script the browser process runs in the frame runs in the page.
  client->browser()->GetMainFrame()->ExecuteJavaScript(
      "simReport('from the browser ' + document.title);", "", 0);
  EXPECT_TRUE(cef_sim::RunUntil([&] { return client->HasReport("from the browser App & test"); }));
}

// Three cases: a Base64 body, the same Base64 with a charset parameter and URI escapes, and a
// percent-encoded body whose %20%25 becomes " %" in the report.
TEST_F(BrowserLoadTest, DataAddressesAreDecodedAndShown) {
  RUN_IN_FRESH_PROCESS();
  struct Case {
    const char* url;
    const char* title;
    const char* report;
  } cases[] = {
      // <title>B64</title><script>simReport('b64 ok')</script>
      {"data:text/html;base64,"
       "PHRpdGxlPkI2NDwvdGl0bGU+PHNjcmlwdD5zaW1SZXBvcnQoJ2I2NCBvaycpPC9zY3JpcHQ+",
       "B64", "b64 ok"},
      // The same, with the Base64 text URI-escaped (as generated pages are).
      {"data:text/html;charset=utf-8;base64,"
       "PHRpdGxlPkI2NDwvdGl0bGU%2BPHNjcmlwdD5zaW1SZXBvcnQoJ2I2NCBvaycpPC9zY3JpcHQ%2B",
       "B64", "b64 ok"},
      {"data:text/html,%3Ctitle%3EPct%3C%2Ftitle%3E%3Cscript%3EsimReport('pct%20%25')%3C%2Fscript%3E",
       "Pct", "pct %"},
  };
  // Each case uses a new client and browser; the fixture closes them all in TearDown.
  for (const Case& c : cases) {
    CefRefPtr<RecordingClient> client(new RecordingClient);
    Create(client, c.url);
    EXPECT_TRUE(client->HasEvent(std::string("title ") + c.title)) << c.url;
    EXPECT_TRUE(client->HasEvent("load-end 200")) << c.url;
    EXPECT_TRUE(client->HasReport(c.report)) << c.url;
  }
}

TEST_F(BrowserLoadTest, FailedLoadsReportTheirErrorCode) {
  RUN_IN_FRESH_PROCESS();
  struct Case {
    const char* url;
    std::vector<std::string> events;
  } cases[] = {
      {"https://nowhere.test/",
       {"after-created", "before-browse https://nowhere.test/", "loading 1",
        "load-error -105 net::ERR_NAME_NOT_RESOLVED", "loading 0"}},
      {"data:text/html;base64,@@@",
       {"after-created", "before-browse data:text/html;base64,@@@", "loading 1",
        "load-error -300 net::ERR_INVALID_URL", "loading 0"}},
  };
  for (const Case& c : cases) {
    CefRefPtr<RecordingClient> client(new RecordingClient);
    Create(client, c.url);
    EXPECT_EQ(client->events(), c.events) << c.url;
  }
  // A registered response carrying only an error fails with that code, here -102.
  cef_sim::SiteResponse refused;
  refused.error = ERR_CONNECTION_REFUSED;
  cef_sim::SetSiteResponse("https://down.test/", refused);
  CefRefPtr<RecordingClient> client(new RecordingClient);
  Create(client, "https://down.test/");
  EXPECT_TRUE(client->HasEvent("load-error -102 net::ERR_CONNECTION_REFUSED"));
}

TEST_F(BrowserLoadTest, NavigationCancelledBeforeBrowseNeverLoads) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SetSitePage("https://site.test/a", "<title>A</title>");
  CefRefPtr<RecordingClient> client(new RecordingClient);
  // The client cancels in OnBeforeBrowse, so only "before-browse" is recorded and the frame keeps
  // its old address.
  client->CancelNavigationsTo("https://site.test/forbidden");
  Create(client, "https://site.test/a");
  // The count of events so far, so that only the ones caused by the next navigation are compared.
  const size_t before = client->events().size();
  client->browser()->GetMainFrame()->LoadURL("https://site.test/forbidden");
  ASSERT_TRUE(cef_sim::WaitForLoads());
  std::vector<std::string> events = client->events();
  events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(before));
  EXPECT_EQ(events, std::vector<std::string>{"before-browse https://site.test/forbidden"});
  EXPECT_EQ(client->browser()->GetMainFrame()->GetURL().ToString(), "https://site.test/a");
}

// The engine asks for credentials on the IO thread; declined, the site's own 401 page is shown.
TEST_F(BrowserLoadTest, AuthenticationIsAskedOnTheIoThread) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SiteResponse protected_page;
  protected_page.status = 401;
  protected_page.auth_realm = "exam";
  protected_page.mime_type = "text/html";
  protected_page.body = "<title>Sign in</title>";
  cef_sim::SetSiteResponse("https://site.test/protected", protected_page);
  CefRefPtr<RecordingClient> client(new RecordingClient);
  Create(client, "https://site.test/protected");
  // Declining leaves the site's 401 response as the committed page, so the address still changes
  // to it.
  EXPECT_TRUE(client->HasEvent("auth https://site.test/protected exam"));
  EXPECT_TRUE(client->HasEvent("address https://site.test/protected"));
  ASSERT_EQ(cef_sim::AuthChallenges().size(), 1u);
  // Exactly one challenge was raised, and it was left unanswered.
  EXPECT_FALSE(cef_sim::AuthChallenges()[0].answered);
}

TEST_F(BrowserLoadTest, FragmentChangeStaysInThePage) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SetSitePage("https://site.test/app", "<title>App</title>");
  CefRefPtr<RecordingClient> client(new RecordingClient);
  Create(client, "https://site.test/app");
  const size_t before = client->events().size();
  client->browser()->GetMainFrame()->LoadURL("https://site.test/app#network-error/x");
  ASSERT_TRUE(cef_sim::WaitForLoads());
  std::vector<std::string> events = client->events();
  events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(before));
  // A same-document move reports only the loading state and the new address: no before-browse, no
  // load-start or load-end, no new context.
  const std::vector<std::string> expected = {
      "loading 1", "address https://site.test/app#network-error/x", "loading 0"};
  EXPECT_EQ(events, expected) << "the engine asks OnBeforeBrowse for no same-document move";
  // The page's script context survives the fragment change.
  EXPECT_FALSE(client->HasReport("context-released https://site.test/app"));
}

// A fragment change makes a history entry of its own. Back and forward between such entries stay
// in the document: no OnBeforeBrowse, only the address; the entry reached carries the flag.
TEST_F(BrowserLoadTest, BackAndForwardBetweenFragmentEntriesStayInThePage) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SetSitePage("https://site.test/app", "<title>App</title>");
  CefRefPtr<RecordingClient> client(new RecordingClient);
  Create(client, "https://site.test/app");
  client->browser()->GetMainFrame()->LoadURL("https://site.test/app#network-error/x");
  ASSERT_TRUE(cef_sim::WaitForLoads());
  const size_t before = client->events().size();
  CefRefPtr<CefBrowserHost> host = client->browser()->GetHost();
  ASSERT_TRUE(cef_sim::GoBack(client->browser_id()));
  ASSERT_TRUE(cef_sim::WaitForLoads());
  EXPECT_EQ(client->browser()->GetMainFrame()->GetURL().ToString(), "https://site.test/app");
  // The entry reached by going back carries the forward-back flag in its transition type.
  EXPECT_NE(host->GetVisibleNavigationEntry()->GetTransitionType() & TT_FORWARD_BACK_FLAG, 0);
  ASSERT_TRUE(cef_sim::GoForward(client->browser_id()));
  ASSERT_TRUE(cef_sim::WaitForLoads());
  std::vector<std::string> events = client->events();
  events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(before));
  const std::vector<std::string> expected = {
      "loading 1", "address https://site.test/app", "loading 0",
      "loading 1", "address https://site.test/app#network-error/x", "loading 0"};
  EXPECT_EQ(events, expected);
  EXPECT_FALSE(client->HasReport("context-released https://site.test/app"));
  // The last state is read as "loaded" plus the direction still offered: after forward to the last
  // entry, only back.
  EXPECT_EQ(client->history_states().back(), "loaded back");
}

TEST_F(BrowserLoadTest, AnIframeBecomesAFrameWithANavigationOfItsOwn) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SetSitePage("https://site.test/outer",
                       "<title>Outer</title><iframe name=\"inner\" src=\"/inner\"></iframe>");
  cef_sim::SetSitePage("https://site.test/inner", "<title>Inner</title>");
  CefRefPtr<RecordingClient> client(new RecordingClient);
  Create(client, "https://site.test/outer");
  // The frame exists before its navigation is asked for; the page's load ends after the frame's.
  const std::vector<std::string> expected = {
      "after-created",       "before-browse https://site.test/outer",
      "loading 1",           "address https://site.test/outer",
      "title Outer",         "load-start",
      "before-browse https://site.test/inner SUB",
      "address https://site.test/inner",
      "load-start",          "load-end 200",
      "load-end 200",        "loading 0"};
  EXPECT_EQ(client->events(), expected);
  CefRefPtr<CefBrowser> browser = client->browser();
  // The main frame and the iframe; the iframe is found by its name attribute and by its
  // identifier.
  EXPECT_EQ(browser->GetFrameCount(), 2u);
  CefRefPtr<CefFrame> inner = browser->GetFrameByName("inner");
  ASSERT_TRUE(inner);
  EXPECT_FALSE(inner->IsMain());
  EXPECT_TRUE(browser->GetFrameByIdentifier(inner->GetIdentifier()));
  EXPECT_EQ(inner->GetURL().ToString(), "https://site.test/inner");

  // The main frame's next page has none of the old page's frames.
  browser->GetMainFrame()->LoadURL("https://site.test/inner");
  ASSERT_TRUE(cef_sim::WaitForLoads());
  // Loading a new main page drops the old sub-frame: the count goes back to 1, and the old frame
  // object reports itself invalid.
  EXPECT_EQ(browser->GetFrameCount(), 1u);
  EXPECT_FALSE(inner->IsValid());
}

// A sub-frame's page runs in the renderer in a script context of its own, and what its script
// sends reaches the browser with that frame: both processes know the frame by one identifier.
// Clicks and scripts can be aimed at it; once its document is gone, what it still sends is dropped.
TEST_F(BrowserLoadTest, ASubFramesPageRunsInItsOwnContextAndSpeaksAsItself) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SetSitePage("https://site.test/outer",
                       "<title>Outer</title><script>simReport('outer script');</script>"
                       "<iframe name=\"inner\" src=\"/inner\"></iframe>");
  cef_sim::SetSitePage(
      "https://site.test/inner",
      "<title>Inner</title><button id=\"ask\">Ask</button>"
      "<script>simReport('inner script ' + location.href + ' ' + document.title);\n"
      "document.getElementById('ask').onclick = function () { simReport('inner clicked'); };"
      "</script>");
  cef_sim::SetSitePage("https://site.test/next", "<title>Next</title>");
  CefRefPtr<RecordingClient> client(new RecordingClient);
  Create(client, "https://site.test/outer");
  CefRefPtr<CefBrowser> browser = client->browser();
  CefRefPtr<CefFrame> inner = browser->GetFrameByName("inner");
  ASSERT_TRUE(inner);
  // reports_from keys by frame name, with "" for the main frame. The iframe's context and its
  // script report went to the inner frame only.
  EXPECT_EQ(client->reports_from("inner"),
            (std::vector<std::string>{"context-created https://site.test/inner entered",
                                      "inner script https://site.test/inner Inner"}));
  std::vector<std::string> main_reports = client->reports_from("");
  ASSERT_EQ(main_reports.size(), 3u);
  EXPECT_EQ(main_reports[1], "context-created https://site.test/outer entered");
  EXPECT_EQ(main_reports[2], "outer script");

  // A user's click and a script of the browser process, each in the sub-frame's own page.
  ASSERT_TRUE(cef_sim::FireClickInFrame(client->browser_id(), "inner", "ask"));
  // No frame of that name, so no click is fired.
  EXPECT_FALSE(cef_sim::FireClickInFrame(client->browser_id(), "nothing", "ask"));
  inner->ExecuteJavaScript("simReport('run in ' + document.title);", "", 0);
  // Four reports: two from loading, then the click and the browser-run script.
  ASSERT_TRUE(cef_sim::RunUntil([&] { return client->reports_from("inner").size() == 4; }));
  EXPECT_EQ(client->reports_from("inner")[2], "inner clicked");
  EXPECT_EQ(client->reports_from("inner")[3], "run in Inner");
  EXPECT_EQ(client->reports_from("").size(), 3u) << "nothing of it ran in the main frame";

  // The next page: the old sub-frame's context is released in the renderer, but its frame is gone
  // from the browser by then, so its last report reaches no one.
  cef_sim::ScopedLogCapture log;
  browser->GetMainFrame()->LoadURL("https://site.test/next");
  ASSERT_TRUE(cef_sim::WaitForLoads());
  EXPECT_FALSE(inner->IsValid());
  EXPECT_EQ(client->reports_from("inner").size(), 4u);
  // The inner context's release was sent after its frame left the browser, so it was dropped; the
  // outer frame's release still arrived.
  EXPECT_FALSE(client->HasReport("context-released https://site.test/inner"));
  EXPECT_TRUE(client->HasReport("context-released https://site.test/outer"));
  EXPECT_TRUE(log.Contains("Process message seen from frame " + inner->GetIdentifier().ToString() +
                           ", which no longer exists, dropped"));
}

TEST_F(BrowserLoadTest, PagesOpenWindowsAndUsersActivateLinksWithTheirDispositions) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SetSitePage(
      "https://site.test/links",
      "<a id=\"tab\" href=\"/t\">t</a><a id=\"blank\" href=\"/b\" target=\"_blank\">b</a>"
      "<a id=\"kept\" href=\"/k\">k</a>"
      "<script>window.open('/w', 'named', 'width=10');"
      "document.getElementById('kept').onclick = function (e) { e.preventDefault(); };</script>");
  CefRefPtr<RecordingClient> client(new RecordingClient);
  Create(client, "https://site.test/links");
  const int id = client->browser_id();
  // Control-click gives a background tab; middle button with shift gives a foreground tab; a
  // _blank target gives a foreground tab.
  ASSERT_TRUE(cef_sim::FireClick(id, "tab", EVENTFLAG_CONTROL_DOWN));
  ASSERT_TRUE(cef_sim::FireClick(id, "tab", EVENTFLAG_MIDDLE_MOUSE_BUTTON | EVENTFLAG_SHIFT_DOWN));
  ASSERT_TRUE(cef_sim::FireClick(id, "blank"));
  // The prevented click opens nothing and navigates nowhere.
  ASSERT_TRUE(cef_sim::FireClick(id, "kept"));
  ASSERT_TRUE(cef_sim::WaitForLoads());
  // The client lets every one open (its answers are false): the engine's dispositions, in order.
  const std::vector<cef_sim::PopupRecord> popups = cef_sim::OpenedPopups();
  // window.open ran during the page's load, before any click, so its pop-up comes first.
  const std::vector<std::pair<std::string, cef_window_open_disposition_t>> expected = {
      {"https://site.test/w", CEF_WOD_NEW_POPUP},
      {"https://site.test/t", CEF_WOD_NEW_BACKGROUND_TAB},
      {"https://site.test/t", CEF_WOD_NEW_FOREGROUND_TAB},
      {"https://site.test/b", CEF_WOD_NEW_FOREGROUND_TAB}};
  ASSERT_EQ(popups.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(popups[i].url, expected[i].first) << i;
    EXPECT_EQ(popups[i].disposition, expected[i].second) << i;
  }
  EXPECT_EQ(client->browser()->GetMainFrame()->GetURL().ToString(), "https://site.test/links")
      << "a prevented click navigates nowhere";
}

// An opener that hands its pop-ups to another client in a window of the test's choosing, and may
// start to close before the engine gets to create them.
class PopupOpener : public RecordingClient {
 public:
  // Returning false lets the pop-up go ahead, as a child of parent sized 300x200 and owned by
  // popup_client. With close_first, the opener is force-closed from inside this callback, so the
  // engine aborts the pop-up.
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>, int popup_id,
                     const CefString& target_url, const CefString&, cef_window_open_disposition_t,
                     bool, const CefPopupFeatures&, CefWindowInfo& window_info,
                     CefRefPtr<CefClient>& client, CefBrowserSettings&,
                     CefRefPtr<CefDictionaryValue>&, bool*) override {
    Record("before-popup " + std::to_string(popup_id) + " " + target_url.ToString());
    window_info.SetAsChild(parent, CefRect(0, 0, 300, 200));
    client = popup_client;
    if (close_first) browser->GetHost()->CloseBrowser(true);
    return false;
  }
  void OnBeforePopupAborted(CefRefPtr<CefBrowser> browser, int popup_id) override {
    // " INVALID" would mark an abort reported after the opener stopped being valid; the test
    // expects none.
    Record("popup-aborted " + std::to_string(popup_id) + (browser->IsValid() ? "" : " INVALID"));
  }
  HWND parent = nullptr;
  CefRefPtr<RecordingClient> popup_client;
  bool close_first = false;
};

TEST_F(BrowserLoadTest, AllowedPopupsBecomeBrowsersOfTheirClientUnlessTheOpenerClosesFirst) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SetSitePage("https://site.test/opener",
                       "<script>window.open('/popup', 'named', 'width=10');</script>");
  cef_sim::SetSitePage("https://site.test/popup", "<title>Popup</title>");
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  // The parent only hosts pop-up windows; it needs no behavior of its own and stays hidden.
  window_class.lpfnWndProc = &DefWindowProcW;
  window_class.lpszClassName = L"PopupParent";
  RegisterClassExW(&window_class);
  HWND parent = CreateWindowExW(0, L"PopupParent", L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(parent);
  // Both cases share one parent window but get a new opener and pop-up client each time.
  for (const bool close_first : {false, true}) {
    SCOPED_TRACE(close_first ? "the opener closes first" : "the pop-up is created");
    CefRefPtr<PopupOpener> opener(new PopupOpener);
    CefRefPtr<RecordingClient> popup_client(new RecordingClient);
    opener->parent = parent;
    opener->popup_client = popup_client;
    opener->close_first = close_first;
    Create(opener.get(), "https://site.test/opener");
    // Either outcome ends the wait: the pop-up browser exists, or the opener has closed.
    ASSERT_TRUE(cef_sim::RunUntil([&] {
      return popup_client->browser_id() != 0 || opener->HasEvent("before-close");
    }));
    ASSERT_TRUE(cef_sim::WaitForLoads());
    const std::vector<std::string> events = Without(opener->events(), "loading");
    const auto before_popup = std::find_if(events.begin(), events.end(), [](const std::string& e) {
      return e.rfind("before-popup ", 0) == 0;
    });
    ASSERT_NE(before_popup, events.end());
    const std::string popup_id = before_popup->substr(13, before_popup->find(' ', 13) - 13);
    EXPECT_EQ(*before_popup, "before-popup " + popup_id + " https://site.test/popup");
    if (close_first) {
      // Aborted while the opener is still valid, before its last callback.
      const std::vector<std::string> end(before_popup + 1, events.end());
      // Load and address events are stripped, leaving DoClose, the abort, and OnBeforeClose in
      // that order.
      EXPECT_EQ(Without(Without(end, "load"), "address"),
                (std::vector<std::string>{"do-close", "popup-aborted " + popup_id, "before-close"}));
      EXPECT_TRUE(popup_client->events().empty());
      // The opener closed and the pop-up was never created, so no browser is left open.
      EXPECT_EQ(cef_sim::OpenBrowserIds(), std::vector<int>{});
      continue;
    }
    EXPECT_FALSE(opener->HasEvent("popup-aborted " + popup_id));
    // A browser of the client the handler gave, in the window it asked for, loading the target.
    CefRefPtr<CefBrowser> popup = popup_client->browser();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->IsPopup());
    EXPECT_FALSE(opener->browser()->IsPopup());
    EXPECT_EQ(popup->GetHost()->GetOpenerIdentifier(), opener->browser_id());
    EXPECT_EQ(popup_client->events().front(), "after-created");
    EXPECT_TRUE(popup_client->HasEvent("title Popup"));
    EXPECT_EQ(cef_sim::GetBrowserRecord(popup->GetIdentifier())->committed_url,
              "https://site.test/popup");
    EXPECT_EQ(GetParent(popup->GetHost()->GetWindowHandle()), parent);
    // The pop-up's own "after-created" went to popup_client, so the opener's client has just its
    // own one.
    EXPECT_EQ(std::count(events.begin(), events.end(), "after-created"), 1)
        << "the opener's client hears nothing of the pop-up's life";
    // The pop-up is closed first and awaited, then the opener, so each case ends with no browser
    // open.
    popup->GetHost()->CloseBrowser(true);
    ASSERT_TRUE(cef_sim::RunUntil([&] { return popup_client->HasEvent("before-close"); }));
    opener->browser()->GetHost()->CloseBrowser(true);
    ASSERT_TRUE(cef_sim::RunUntil([] { return cef_sim::OpenBrowserIds().empty(); }));
  }
  DestroyWindow(parent);
}

// Answers OnBeforeResourceLoad for one address as a case says, and keeps the callback it got.
class DeferringHandler : public CefResourceRequestHandler {
 public:
  // Only the request for kPage is acted on; every other request continues at once.
  cef_return_value_t OnBeforeResourceLoad(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                          CefRefPtr<CefRequest> request,
                                          CefRefPtr<CefCallback> callback) override {
    if (request->GetURL().ToString() != kPage) return RV_CONTINUE;
    // early answers the callback before the return value is seen. The cases show that a
    // synchronous RV_CONTINUE or RV_CANCEL wins over it.
    if (early == 1) callback->Continue();
    if (early == 0) callback->Cancel();
    // The callback is stored under the lock because TakeCallback and HasCallback run on other
    // threads.
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = callback;
    return answer;
  }
  // Moves the stored callback out, so a second call returns null.
  CefRefPtr<CefCallback> TakeCallback() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(callback_);
  }
  bool HasCallback() {
    std::lock_guard<std::mutex> lock(mutex_);
    return callback_ != nullptr;
  }
  cef_return_value_t answer = RV_CONTINUE;
  // Read once per OnBeforeResourceLoad call, before the callback is stored.
  int early = -1;  // 1: Continue, 0: Cancel before answering; -1: neither

 private:
  std::mutex mutex_;
  CefRefPtr<CefCallback> callback_;
  IMPLEMENT_REFCOUNTING(DeferringHandler);
};

class DeferringClient : public RecordingClient {
 public:
  explicit DeferringClient(CefRefPtr<DeferringHandler> handler) : handler_(handler) {}
  CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(
      CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, bool, bool,
      const CefString&, bool&) override {
    // The same handler serves every request of this client; it filters by address itself.
    return handler_;
  }

 private:
  CefRefPtr<DeferringHandler> handler_;
};

TEST_F(BrowserLoadTest, ResourceLoadWaitsForTheCallbackOnlyWhenTheAnswerIsAsync) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SetSitePage(kPage, "<title>Page</title>");
  struct Case {
    const char* name;
    cef_return_value_t answer;
    int early;  // the callback's answer before OnBeforeResourceLoad returns (see DeferringHandler)
    int later;  // the callback's answer from another thread afterwards; -1: released unanswered
    bool loads;
  };
  const Case cases[] = {
      {"continued later from another thread", RV_CONTINUE_ASYNC, -1, 1, true},
      {"cancelled later from another thread", RV_CONTINUE_ASYNC, -1, 0, false},
      {"released unanswered", RV_CONTINUE_ASYNC, -1, -1, false},
      {"continued before the deferred answer returned", RV_CONTINUE_ASYNC, 1, -2, true},
      {"a synchronous continue ignores the callback's cancel", RV_CONTINUE, 0, -2, true},
      {"a synchronous cancel ignores the callback's continue", RV_CANCEL, 1, -2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cef_sim::ClearSentRequests();
    CefRefPtr<DeferringHandler> handler(new DeferringHandler);
    handler->answer = c.answer;
    handler->early = c.early;
    CefRefPtr<DeferringClient> client(new DeferringClient(handler));
    CefWindowInfo info;
    info.SetAsWindowless(nullptr);
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client.get(), kPage, CefBrowserSettings(),
                                              nullptr, nullptr));
    // Waits until the handler has been asked for kPage and kept its callback.
    ASSERT_TRUE(cef_sim::RunUntil([&] { return handler->HasCallback(); }));
    // -2 marks the cases whose callback is never touched after OnBeforeResourceLoad returns.
    if (c.later >= -1) {
      // The request waits for the answer: nothing left, the load goes on.
      ASSERT_TRUE(cef_sim::RunUntil([&] { return client->HasEvent("loading 1"); }));
      // While the answer is deferred, no request has been sent and the load has not ended.
      EXPECT_TRUE(cef_sim::SentRequests().empty());
      EXPECT_FALSE(client->HasEvent("loading 0"));
      // Answered from a thread other than the engine's, and joined at once before the load is
      // awaited. With -1, the callback is dropped unanswered, which the cases expect to cancel the
      // load.
      std::thread([&handler, later = c.later] {
        CefRefPtr<CefCallback> callback = handler->TakeCallback();
        if (later == 1) callback->Continue();
        if (later == 0) callback->Cancel();
      }).join();
    }
    ASSERT_TRUE(cef_sim::WaitForLoads());
    // One sent request when the load goes on, none when it is cancelled. Each cancelled load shows
    // exactly one ERR_ABORTED error.
    EXPECT_EQ(cef_sim::SentRequests().size(), c.loads ? 1u : 0u);
    EXPECT_EQ(client->HasEvent("title Page"), c.loads);
    const std::vector<std::string> events = client->events();
    EXPECT_EQ(std::count(events.begin(), events.end(),
                         "load-error " + std::to_string(ERR_ABORTED) + " net::ERR_ABORTED"),
              c.loads ? 0 : 1) << ::testing::PrintToString(events);
    // Drops any callback still held, so the handler keeps no reference to it while the browser
    // closes.
    handler->TakeCallback();
    client->browser()->GetHost()->CloseBrowser(true);
    ASSERT_TRUE(cef_sim::RunUntil([] { return cef_sim::OpenBrowserIds().empty(); }));
  }
}

TEST_F(BrowserLoadTest, RendererCrashDuringLoadIsReported) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SiteResponse crashing;
  crashing.body = "<title>Crash</title><script>simReport('never');</script>";
  crashing.crashes_renderer = true;
  cef_sim::SetSiteResponse("https://site.test/crash", crashing);
  CefRefPtr<RecordingClient> client(new RecordingClient);
  Create(client, "https://site.test/crash");
  // The crash comes after load-start, so the termination status replaces load-end, and the page's
  // script report never arrives.
  const std::vector<std::string> expected = {
      "after-created", "before-browse https://site.test/crash", "loading 1",
      "address https://site.test/crash", "title Crash", "load-start",
      "terminated " + std::to_string(TS_PROCESS_CRASHED), "loading 0"};
  EXPECT_EQ(client->events(), expected);
  EXPECT_FALSE(client->HasReport("never"));
}

TEST_F(BrowserLoadTest, HostRecordsDevToolsCallsAccessibilityAndImageDownloads) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SiteResponse icon;
  icon.mime_type = "image/png";
  icon.body = "png";
  cef_sim::SetSiteResponse("https://site.test/icon.png", icon);
  CefRefPtr<RecordingClient> client(new RecordingClient);
  CefRefPtr<CefBrowser> browser = CreateSync(client);
  ASSERT_TRUE(browser);
  CefRefPtr<CefDictionaryValue> params = CefDictionaryValue::Create();
  params->SetBool("offline", true);
  // The call returns the message id it was given, 7.
  EXPECT_EQ(browser->GetHost()->ExecuteDevToolsMethod(7, "Network.emulateNetworkConditions",
                                                      params),
            7);
  params->SetBool("offline", false);  // the record keeps what was sent
  browser->GetHost()->SetAccessibilityState(STATE_DISABLED);

  struct Finished : CefDownloadImageCallback {
    void OnDownloadImageFinished(const CefString& url, int status,
                                 CefRefPtr<CefImage> image) override {
      results.push_back(url.ToString() + " " + std::to_string(status) + " " +
                        (image ? std::to_string(image->GetWidth()) : "none") +
                        (CefCurrentlyOn(TID_UI) ? "" : " OFF-UI"));
    }
    std::vector<std::string> results;
    IMPLEMENT_REFCOUNTING(Finished);
  };
  CefRefPtr<Finished> finished(new Finished);
  // icon.png is a registered image and comes back 16 wide. none.png is not registered: status 0
  // and no image.
  browser->GetHost()->DownloadImage("https://site.test/icon.png", true, 16, false, finished);
  browser->GetHost()->DownloadImage("https://site.test/none.png", true, 16, true, finished);
  ASSERT_TRUE(cef_sim::RunUntil([&] { return finished->results.size() == 2; }));
  EXPECT_EQ(finished->results, (std::vector<std::string>{"https://site.test/icon.png 200 16",
                                                         "https://site.test/none.png 0 none"}));

  auto record = cef_sim::GetBrowserRecord(browser->GetIdentifier());
  ASSERT_TRUE(record);
  ASSERT_EQ(record->devtools_calls.size(), 1u);
  EXPECT_EQ(record->devtools_calls[0].message_id, 7);
  EXPECT_EQ(record->devtools_calls[0].method, "Network.emulateNetworkConditions");
  // The record still shows true because it kept what was sent, not the dictionary's later state.
  EXPECT_TRUE(record->devtools_calls[0].params->GetBool("offline"));
  EXPECT_EQ(record->accessibility_state, STATE_DISABLED);
  ASSERT_EQ(record->image_downloads.size(), 2u);
  EXPECT_EQ(record->image_downloads[0].url, "https://site.test/icon.png");
  EXPECT_TRUE(record->image_downloads[0].is_favicon);
  EXPECT_EQ(record->image_downloads[0].max_image_size, 16u);
  // The second download asked to bypass the cache; the first did not.
  EXPECT_TRUE(record->image_downloads[1].bypass_cache);
}

// Refuses one address in OnBeforeResourceLoad and notes the type of every request it is asked.
class RefusingHandler : public CefResourceRequestHandler {
 public:
  // Notes the address, the resource type and " main" for the main frame, and cancels exactly the
  // one refused address.
  cef_return_value_t OnBeforeResourceLoad(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                          CefRefPtr<CefRequest> request,
                                          CefRefPtr<CefCallback>) override {
    // The lock guards asked_ against asked() being read from the test's thread.
    std::lock_guard<std::mutex> lock(mutex_);
    asked_.push_back(request->GetURL().ToString() + " " +
                     std::to_string(request->GetResourceType()) +
                     (frame && frame->IsMain() ? " main" : ""));
    return request->GetURL().ToString() == refused ? RV_CANCEL : RV_CONTINUE;
  }
  std::vector<std::string> asked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }
  std::string refused;

 private:
  std::mutex mutex_;
  std::vector<std::string> asked_;
  IMPLEMENT_REFCOUNTING(RefusingHandler);
};

class RefusingClient : public RecordingClient {
 public:
  explicit RefusingClient(CefRefPtr<RefusingHandler> handler) : handler_(handler) {}
  CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(
      CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, bool, bool,
      const CefString&, bool&) override {
    return handler_;
  }

 private:
  CefRefPtr<RefusingHandler> handler_;
};

// The engine fetches a page's icon for its main frame like the frame's other requests: the
// client's resource checks decide, and a refused icon never leaves.
TEST_F(BrowserLoadTest, ImageDownloadsPassTheClientsResourceChecks) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SiteResponse icon;
  icon.mime_type = "image/png";
  icon.body = "png";
  cef_sim::SetSiteResponse("https://site.test/icon.png", icon);
  cef_sim::SetSiteResponse("https://outside.test/beacon.png", icon);
  CefRefPtr<RefusingHandler> handler(new RefusingHandler);
  handler->refused = "https://outside.test/beacon.png";
  CefRefPtr<RefusingClient> client(new RefusingClient(handler));
  CefRefPtr<CefBrowser> browser = CreateSync(client);
  ASSERT_TRUE(browser);
  // Cleared after creation, so only the two downloads are counted.
  cef_sim::ClearSentRequests();

  struct Finished : CefDownloadImageCallback {
    void OnDownloadImageFinished(const CefString& url, int status,
                                 CefRefPtr<CefImage> image) override {
      std::lock_guard<std::mutex> lock(mutex);
      results.push_back(url.ToString() + " " + std::to_string(status) + " " +
                        (image ? "image" : "none"));
    }
    size_t count() {
      std::lock_guard<std::mutex> lock(mutex);
      return results.size();
    }
    std::mutex mutex;
    std::vector<std::string> results;
    IMPLEMENT_REFCOUNTING(Finished);
  };
  CefRefPtr<Finished> finished(new Finished);
  browser->GetHost()->DownloadImage("https://outside.test/beacon.png", true, 16, false, finished);
  browser->GetHost()->DownloadImage("https://site.test/icon.png", false, 16, false, finished);
  ASSERT_TRUE(cef_sim::RunUntil([&] { return finished->count() == 2; }));
  // The refused address finishes with status 0 and no image; the allowed one finishes with 200.
  EXPECT_EQ(finished->results, (std::vector<std::string>{"https://outside.test/beacon.png 0 none",
                                                         "https://site.test/icon.png 200 image"}));
  // The favicon download is asked as RT_FAVICON and the other as RT_IMAGE, both for the main
  // frame.
  EXPECT_EQ(handler->asked(),
            (std::vector<std::string>{
                "https://outside.test/beacon.png " + std::to_string(RT_FAVICON) + " main",
                "https://site.test/icon.png " + std::to_string(RT_IMAGE) + " main"}));
  const std::vector<cef_sim::SentRequest> sent = cef_sim::SentRequests();
  // Only the allowed icon was sent; the refused one never left.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].url, "https://site.test/icon.png");
  EXPECT_EQ(sent[0].resource_type, RT_IMAGE);
}

// With the multi-threaded loop the engine's UI thread is its own: every callback runs there, not
// on the thread that created the browser.
class MultiThreadedBrowserTest : public BrowserLoadTest {
 protected:
  // Set in the constructor so the fixture's SetUp, which runs later, starts the engine with its
  // own UI thread.
  MultiThreadedBrowserTest() { multi_threaded_ = true; }
};

TEST_F(MultiThreadedBrowserTest, CallbacksRunOnTheEngineUiThread) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SetSitePage(kPage, "<title>T</title>");
  CefRefPtr<RecordingClient> client(new RecordingClient);
  Create(client, kPage);
  EXPECT_TRUE(client->HasEvent("load-end 200"));
  client->browser()->GetHost()->CloseBrowser(false);
  ASSERT_TRUE(cef_sim::RunUntil([&] { return client->HasEvent("before-close"); }));
  // No callback carried the " OFF-UI" mark, so each one ran on the engine's UI thread.
  for (const std::string& e : client->events()) {
    EXPECT_EQ(e.find("OFF-UI"), std::string::npos) << e;
  }
  cef_sim::ScopedLogCapture capture;
  // The test thread is not the UI thread in this mode, so the synchronous creation is refused and
  // logged as an error.
  EXPECT_FALSE(CreateSync(client));
  EXPECT_TRUE(capture.Contains("CreateBrowserSync must be called on the UI thread",
                               cef_logging::LOGGING_ERROR));
}

TEST_F(BrowserLoadTest, LoadingStatesOfferBackAndForwardFromTheHistory) {
  RUN_IN_FRESH_PROCESS();
  const std::string second = std::string(kPage) + "second";
  cef_sim::SetSitePage(kPage, "<html><body></body></html>");
  cef_sim::SetSitePage(second, "<html><body></body></html>");
  CefRefPtr<RecordingClient> client(new RecordingClient);
  Create(client, kPage);
  client->browser()->GetMainFrame()->LoadURL(second);
  ASSERT_TRUE(cef_sim::WaitForLoads());
  client->browser()->GoBack();
  ASSERT_TRUE(cef_sim::WaitForLoads());
  client->browser()->GoForward();
  ASSERT_TRUE(cef_sim::WaitForLoads());
  client->browser()->GoForward();  // no entry after the last one: nothing happens
  ASSERT_TRUE(cef_sim::WaitForLoads());
  // Each state is "loading" or "loaded" followed by the directions history offers. The final
  // GoForward at the last entry adds nothing.
  EXPECT_EQ(client->history_states(),
            (std::vector<std::string>{"loading", "loaded", "loading", "loaded back",
                                      "loading back", "loaded forward", "loading forward",
                                      "loaded back"}));
}

}  // namespace

int main(int argc, char** argv) {
  // Started again as a renderer, this executable runs the reporting renderer and ends.
  CefRefPtr<CefApp> app(new browser_test::ReportingRenderer);
  // Returns a non-negative exit code only in a child process started as a renderer; the browser
  // process gets a negative value and goes on to run the tests.
  const int exit_code = CefExecuteProcess(CefMainArgs(argc, argv), app, nullptr);
  if (exit_code >= 0) return exit_code;
  // Only the renderer process needs the app; the test process releases it before the tests run.
  app = nullptr;
  cef_sim::SetStartRenderers(true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
