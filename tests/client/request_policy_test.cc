// What a browser of the client handler may load, open and send, driven through the simulated
// engine: page loads, the resources and frames pages ask for, redirects, history, links and
// pop-ups, certificate errors, authentication challenges and external schemes. The network's
// record shows what left; the hosting window shows what the user would see.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "client/network_error_page.h"
#include "client/request_policy.h"
#include "client/windowed_client_handler.h"
#include "config/orvel_configuration.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_download_handler.h"
#include "platform/cef/sim/browser_sim.h"
#include "platform/cef/sim/command_line_sim.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/network_log.h"
#include "platform/cef/sim/page_actions_sim.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/sim/win_sim.h"
#include "tests/client/client_test_support.h"
#include "tests/client/queued_main_loop.h"
#include "tests/config/config_test_env.h"
#include "shell/root_window.h"
#include "tests/roots/root_window_fakes.h"
#include "tests/support/system_state.h"
#include "tests/support/win_sim_fixture.h"

namespace {

using cef_sim::SiteResponse;

constexpr char kBase[] = "https://exam.example/app/";
constexpr char kErrorUrl[] = "https://exam.example/app/#network-error/client_bad_url";
constexpr char kHeaderValue[] = "Basic Tm90QVJlYWxVc2VyOlBhc3M=";

std::string Page(const std::string& title, const std::string& body = "") {
  return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

using MainLoop = orvel_test::QueuedMainLoop;

// Root windows the manager makes, recorded instead of native windows.
std::vector<CefRefPtr<orvel_test::FakeRootWindow>>& MadeWindows() {
  static std::vector<CefRefPtr<orvel_test::FakeRootWindow>> windows;
  return windows;
}
CefRefPtr<client::RootWindow> MakeWindow(bool /*use_views*/, bool use_alloy_style) {
  CefRefPtr<orvel_test::FakeRootWindow> window = new orvel_test::FakeRootWindow(use_alloy_style);
  MadeWindows().push_back(window);
  return window;
}

class RequestPolicyTest : public WinSimTest {
 public:
  void SetUp() override {
    orvel_test::ResetSystemState();
    WinSimTest::SetUp();
    cef_sim::ClearSiteMap();
    cef_sim::ClearSentRequests();
    cef_sim::ClearOpenedPopups();
    // The engine starts once per process; this thread is its UI thread.
    if (!cef_sim::EngineInitialized()) {
      char arg0[] = "client_policy_tests";
      char* argv[] = {arg0, nullptr};
      CefSettings settings;
      ASSERT_TRUE(CefInitialize(CefMainArgs(1, argv), settings, nullptr, nullptr));
    }
    client::SetRootWindowFactoryForTesting(&MakeWindow);
    context_ = std::make_unique<orvel_test::FakeMainContext>();
    log_ = std::make_unique<cef_sim::ScopedLogCapture>();
  }
  void TearDown() override {
    for (int id : cef_sim::OpenBrowserIds()) {
      if (CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(id))
        browser->GetHost()->CloseBrowser(true);
    }
    Wait([] { return cef_sim::OpenBrowserIds().empty(); });
    log_.reset();
    context_.reset();
    loop_.RunPending();
    MadeWindows().clear();
    client::SetRootWindowFactoryForTesting(nullptr);
    cef_sim::ClearSiteMap();
    cef_sim::ClearSentRequests();
    cef_sim::ClearOpenedPopups();
    WinSimTest::TearDown();
    orvel_test::ResetSystemState();
  }

  // The process's configuration: base address, allowed prefixes and header prefixes.
  void Configure(const std::string& base_url, const std::vector<std::string>& allowed,
                 const std::vector<std::string>& header_prefixes) {
    const auto file = win_sim::HostPath(std::wstring(kLocalAppData) + L"\\OrvelConfiguration.json");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << R"({"config": {"baseUrl": ")" + base_url + R"("}})";
    OrvelConfiguration& config = OrvelConfiguration::Instance();
    ASSERT_EQ(config.Init(&lockdown_), 0);
    config.SetValidUrlPrefixes(allowed);
    config.SetList("AuthorizedHeaderPrefix", header_prefixes);
    orvel_test::SetToolkitUrl(orvel_test::kTrustedToolkitUrl);
  }
  void ConfigureDefault() {
    Configure(kBase, {"https://exam.example/", "https://www.orvelcorvane.com/", "mailto:"},
              {"https://exam.example/secure/"});
  }

  bool Wait(const std::function<bool()>& done) {
    return cef_sim::RunUntil([&] {
      loop_.RunPending();
      return done();
    });
  }
  void Settle() {
    EXPECT_TRUE(cef_sim::WaitForLoads());
    loop_.RunPending();
  }

  // A browser of a windowed client handler showing `url`.
  int Open(const std::string& url) {
    handler_ = new client::WindowedClientHandler(&window_, true, "");
    CefWindowInfo window_info;
    window_info.SetAsWindowless(nullptr);
    window_info.runtime_style = CEF_RUNTIME_STYLE_ALLOY;
    EXPECT_TRUE(CefBrowserHost::CreateBrowser(window_info, handler_, url, CefBrowserSettings(),
                                              nullptr, nullptr));
    EXPECT_TRUE(Wait([] { return !cef_sim::OpenBrowserIds().empty(); }));
    Settle();
    return cef_sim::OpenBrowserIds().back();
  }
  CefRefPtr<CefFrame> MainFrame(int id) {
    return CefBrowserHost::GetBrowserByIdentifier(id)->GetMainFrame();
  }
  void Load(int id, const std::string& url) {
    MainFrame(id)->LoadURL(url);
    Settle();
  }
  std::string Address(int id) { return MainFrame(id)->GetURL().ToString(); }

  static bool Left(const std::string& url) {
    for (const cef_sim::SentRequest& sent : cef_sim::SentRequests())
      if (sent.url == url) return true;
    return false;
  }
  static std::vector<std::string> HeadersOf(const std::string& url, const std::string& name) {
    std::vector<std::string> values;
    for (const cef_sim::SentRequest& sent : cef_sim::SentRequests()) {
      if (sent.url != url) continue;
      for (const auto& [header, value] : sent.headers)
        if (header.size() == name.size() &&
            std::equal(header.begin(), header.end(), name.begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
          values.push_back(value);
    }
    return values;
  }

  MainLoop loop_;
  RecordingClient lockdown_;
  std::unique_ptr<orvel_test::FakeMainContext> context_;
  std::unique_ptr<cef_sim::ScopedLogCapture> log_;
  orvel_test::RecordingWindow window_;
  CefRefPtr<client::WindowedClientHandler> handler_;
};

class EngineEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (cef_sim::EngineInitialized()) CefShutdown();
  }
};
[[maybe_unused]] ::testing::Environment* const kEngine =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

// Each scenario starts on an allowed page of the testing application and does one thing.
struct Scenario {
  const char* name;
  std::map<std::string, SiteResponse> sites;
  std::function<void(RequestPolicyTest*, int)> act;
  std::string final_address;
  std::vector<std::string> left;
  std::vector<std::string> never_left;
  std::vector<std::string> log_lines;
};

SiteResponse Html(const std::string& html) {
  SiteResponse response;
  response.body = html;
  return response;
}
SiteResponse RedirectTo(const std::string& url) {
  SiteResponse response;
  response.status = 302;
  response.redirect = url;
  return response;
}

using RequestPolicyScenarioTest = RequestPolicyTest;

TEST_F(RequestPolicyScenarioTest, EveryLoadStaysInsideTheAllowedAddresses) {
  constexpr char kStart[] = "https://exam.example/start";
  const auto load = [](std::string url) {
    return [url](RequestPolicyTest* test, int id) { test->Load(id, url); };
  };
  const std::vector<Scenario> scenarios = {
      {"allowed page", {{"https://exam.example/next", Html(Page("Next"))}},
       load("https://exam.example/next"), "https://exam.example/next",
       {"https://exam.example/next"}, {}, {}},
      {"refused page", {}, load("https://evil.example/"), kErrorUrl, {kBase},
       {"https://evil.example/"},
       {"URL is not valid and resource blocked, [https://evil.example/]"}},
      {"refused address with user information, logged masked", {},
       load("https://student:hunter2@evil.example/"), kErrorUrl, {},
       {"https://student:hunter2@evil.example/"}, {"URL is not valid and resource blocked, ["}},
      {"refused image sends the page to the network-error address",
       {{"https://exam.example/pics", Html(Page("Pics", "<script src=\"/lib.js\"></script>"
                                                        "<img src=\"https://evil.example/p.png\">"))},
        {"https://exam.example/lib.js", Html("")}},
       load("https://exam.example/pics"), kErrorUrl,
       {"https://exam.example/pics", "https://exam.example/lib.js"}, {"https://evil.example/p.png"},
       {"URL is not valid and resource blocked, [https://evil.example/p.png]"}},
      {"allowed sub-frame",
       {{"https://exam.example/framed", Html(Page("Framed", "<iframe src=\"/inner\"></iframe>"))},
        {"https://exam.example/inner", Html(Page("Inner"))}},
       load("https://exam.example/framed"), "https://exam.example/framed",
       {"https://exam.example/inner"}, {}, {}},
      {"refused sub-frame stays in its frame",
       {{"https://exam.example/framed",
         Html(Page("Framed", "<iframe src=\"https://evil.example/f\"></iframe>"))}},
       load("https://exam.example/framed"), "https://exam.example/framed",
       {"https://exam.example/framed"}, {"https://evil.example/f"},
       {"URL is not valid and resource blocked, [https://evil.example/f]"}},
      {"redirect from an allowed to a refused address",
       {{"https://exam.example/go", RedirectTo("https://evil.example/landing")}},
       load("https://exam.example/go"), kErrorUrl, {"https://exam.example/go"},
       {"https://evil.example/landing"},
       {"URL is not valid and resource blocked, [https://evil.example/landing]"}},
      {"redirect inside the allowed addresses",
       {{"https://exam.example/go", RedirectTo("/landing")},
        {"https://exam.example/landing", Html(Page("Landing"))}},
       load("https://exam.example/go"), "https://exam.example/landing",
       {"https://exam.example/go", "https://exam.example/landing"}, {}, {}},
      {"request without a frame", {},
       [](RequestPolicyTest* test, int id) {
         cef_sim::SendWorkerRequest(id, "https://evil.example/worker.js");
         test->Settle();
       },
       kStart, {}, {"https://evil.example/worker.js"},
       {"URL is not valid and resource blocked, [https://evil.example/worker.js]",
        "Refused request without a frame: cancelled, nothing loaded"}},
      {"certificate error", {{"https://exam.example/badcert", [] {
                               SiteResponse r = Html(Page("Bad"));
                               r.certificate_error = ERR_CERT_AUTHORITY_INVALID;
                               return r;
                             }()}},
       // The request ends with the certificate error, which the load-error handling shows.
       load("https://exam.example/badcert"), "data:", {}, {"https://exam.example/badcert"},
       {"OnCertificateError"}},
      // The engine fails the load with ERR_UNKNOWN_URL_SCHEME, which the load-error handling shows.
      {"mailto link starts nothing", {}, load("mailto:help@exam.example"), "data:", {},
       {"mailto:help@exam.example"}, {}},
      {"the system's own page", {},
       [](RequestPolicyTest* test, int id) {
         client::ShowNetworkErrorPage(test->MainFrame(id), "https://exam.example/x", "text");
         test->Settle();
       },
       "data:", {}, {}, {}},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    log_.reset();
    orvel_test::ResetSystemState();
    log_ = std::make_unique<cef_sim::ScopedLogCapture>();
    ConfigureDefault();
    cef_sim::ClearSiteMap();
    cef_sim::SetSitePage(orvel_test::kTrustedToolkitUrl, Page("Loader"));
    cef_sim::SetSitePage(kBase, Page("Application"));
    cef_sim::SetSitePage(kStart, Page("Start"));
    for (const auto& [url, response] : scenario.sites) cef_sim::SetSiteResponse(url, response);
    const int id = Open(kStart);
    ASSERT_EQ(Address(id), kStart);
    cef_sim::ClearSentRequests();
    log_->Clear();

    scenario.act(this, id);

    if (scenario.final_address == "data:") {
      EXPECT_EQ(Address(id).rfind("data:text/html", 0), 0u) << Address(id).substr(0, 40);
    } else {
      EXPECT_EQ(Address(id), scenario.final_address);
    }
    for (const std::string& url : scenario.left) {
      EXPECT_TRUE(Left(url)) << url;
    }
    for (const std::string& url : scenario.never_left) {
      EXPECT_FALSE(Left(url)) << url;
    }
    bool refusal_expected = false;
    for (const std::string& line : scenario.log_lines) {
      EXPECT_TRUE(log_->Contains(line)) << line;
      refusal_expected |= line.find("URL is not valid") != std::string::npos;
    }
    EXPECT_FALSE(log_->Contains("hunter2")) << "user information never logged";
    if (!refusal_expected) {
      EXPECT_FALSE(log_->Contains("URL is not valid")) << "nothing else refused";
    }
    for (const cef_sim::SentRequest& sent : cef_sim::SentRequests())
      EXPECT_TRUE(OrvelConfiguration::Instance().IsUrlAllowed(sent.url)) << sent.url;
    MainFrame(id)->GetBrowser()->GetHost()->CloseBrowser(true);
    Wait([] { return cef_sim::OpenBrowserIds().empty(); });
  }
}

TEST_F(RequestPolicyTest, AuthorizationHeaderExactlyWhereTheHeaderListMatches) {
  ConfigureDefault();
  cef_sim::SetSitePage("https://exam.example/secure/page",
                       Page("Secure", "<img src=\"/secure/pic.png\"><img src=\"/open.png\">"));
  cef_sim::SetSitePage("https://exam.example/open", Page("Open"));
  const int id = Open("https://exam.example/secure/page");
  Load(id, "https://exam.example/open");

  EXPECT_EQ(HeadersOf("https://exam.example/secure/page", "Authorization"),
            std::vector<std::string>{kHeaderValue});
  EXPECT_EQ(HeadersOf("https://exam.example/secure/pic.png", "Authorization"),
            std::vector<std::string>{kHeaderValue});
  EXPECT_TRUE(HeadersOf("https://exam.example/open.png", "Authorization").empty());
  EXPECT_TRUE(HeadersOf("https://exam.example/open", "Authorization").empty());
}

TEST_F(RequestPolicyTest, ConfiguredCredentialsAndAnExistingHeaderInAnyCase) {
  ConfigureDefault();
  OrvelConfiguration::Instance().SetConfig(client::kAuthorizedHeaderCredentialsKey, "b3RoZXI=");
  struct Case {
    std::multimap<CefString, CefString> headers;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{}, {"Basic b3RoZXI="}},
      {{{"Authorization", "Bearer page"}}, {"Bearer page"}},
      {{{"authorization", "Bearer page"}}, {"Bearer page"}},
      {{{"AUTHORIZATION", "x"}}, {"x"}},
  };
  for (const Case& c : cases) {
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL("https://exam.example/secure/data");
    request->SetHeaderMap(c.headers);
    client::AddAuthorizationHeader(request);
    CefRequest::HeaderMap headers;
    request->GetHeaderMap(headers);
    std::vector<std::string> values;
    for (const auto& [name, value] : headers) values.push_back(value.ToString());
    EXPECT_EQ(values, c.expected) << (c.headers.empty() ? "none" : c.headers.begin()->first.ToString());
  }
}

TEST_F(RequestPolicyTest, BackAndForwardAreRefusedWhateverTheEntryCarries) {
  ConfigureDefault();
  cef_sim::SetSitePage("https://exam.example/a", Page("A", "<a id=\"to-b\" href=\"/b\">b</a>"));
  cef_sim::SetSitePage("https://exam.example/b", Page("B"));
  const int id = Open("https://exam.example/a");
  ASSERT_TRUE(cef_sim::ClickLink(id, "to-b"));
  Settle();
  ASSERT_EQ(Address(id), "https://exam.example/b");
  cef_sim::ClearSentRequests();

  EXPECT_TRUE(cef_sim::GoBack(id));
  Settle();
  EXPECT_EQ(Address(id), "https://exam.example/b");
  EXPECT_EQ(cef_sim::HistoryIndex(id), 1);
  EXPECT_TRUE(cef_sim::SentRequests().empty());
}

TEST_F(RequestPolicyTest, PopUpsRefusedNewTabLinksOpenARootWindow) {
  ConfigureDefault();
  cef_sim::SetSitePage("https://exam.example/links",
                       Page("Links", "<a id=\"blank\" href=\"/other\" target=\"_blank\">x</a>"
                                     "<a id=\"plain\" href=\"/other\">y</a>"));
  cef_sim::SetSitePage("https://exam.example/other", Page("Other"));
  const int id = Open("https://exam.example/links");

  cef_sim::WindowOpen(id, "/other");
  cef_sim::WindowOpen(id, "/other", true);
  ASSERT_TRUE(cef_sim::ClickLink(id, "blank"));
  Settle();
  EXPECT_TRUE(cef_sim::OpenedPopups().empty());
  EXPECT_EQ(Address(id), "https://exam.example/links");

  cef_sim::RequestPictureInPicture(id);
  Settle();
  ASSERT_EQ(cef_sim::OpenedPopups().size(), 1u);
  EXPECT_TRUE(cef_sim::OpenedPopups()[0].default_client);

  cef_sim::ClearOpenedPopups();
  ASSERT_TRUE(cef_sim::ClickLink(id, "plain", EVENTFLAG_CONTROL_DOWN));
  Settle();
  EXPECT_TRUE(cef_sim::OpenedPopups().empty()) << "a new root window, not a pop-up";
  ASSERT_EQ(MadeWindows().size(), 1u);
  EXPECT_EQ(MadeWindows()[0]->config_url, "https://exam.example/other");
  EXPECT_EQ(Address(id), "https://exam.example/links") << "the first page stays";

  ASSERT_TRUE(cef_sim::ClickLink(id, "plain"));
  Settle();
  EXPECT_EQ(Address(id), "https://exam.example/other");
}

TEST_F(RequestPolicyTest, ChallengesAndExternalSchemesAreNeverAnswered) {
  ConfigureDefault();
  SiteResponse challenge = Html(Page("Sign in"));
  challenge.status = 401;
  challenge.auth_realm = "exam";
  cef_sim::SetSiteResponse("https://exam.example/protected", challenge);
  const int id = Open("https://exam.example/protected");
  ASSERT_EQ(cef_sim::AuthChallenges().size(), 1u);
  EXPECT_FALSE(cef_sim::AuthChallenges()[0].answered);

  Load(id, "mailto:help@exam.example");
  ASSERT_EQ(cef_sim::ExternalProtocolRequests().size(), 1u);
  EXPECT_FALSE(cef_sim::ExternalProtocolRequests()[0].launched);
}

TEST_F(RequestPolicyTest, ARefusedNetworkErrorAddressOrNoBaseAddressLoadsNothing) {
  struct Case {
    const char* base;
    const char* line;
  };
  for (const Case& c : {Case{"", "No baseUrl configured"},
                        Case{"https://elsewhere.example/", "network-error address is not allowed"}}) {
    SCOPED_TRACE(c.base);
    log_.reset();
    orvel_test::ResetSystemState();
    log_ = std::make_unique<cef_sim::ScopedLogCapture>();
    Configure(c.base, {"https://exam.example/", "https://www.orvelcorvane.com/"}, {});
    cef_sim::SetSitePage("https://exam.example/a", Page("A"));
    const int id = Open("https://exam.example/a");
    log_->Clear();
    Load(id, "https://evil.example/");
    EXPECT_EQ(Address(id), "https://exam.example/a");
    EXPECT_TRUE(log_->Contains(c.line));
    EXPECT_EQ(log_->Count("URL is not valid and resource blocked"), 1u);
    MainFrame(id)->GetBrowser()->GetHost()->CloseBrowser(true);
    Wait([] { return cef_sim::OpenBrowserIds().empty(); });
  }
}

TEST_F(RequestPolicyTest, DownloadsNeverStartAndTheFolderStaysEmpty) {
  ConfigureDefault();
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "policy-downloads";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  cef_sim::SetDownloadFolder(folder.string());
  SiteResponse file = Html("%PDF");
  file.mime_type = "application/pdf";
  file.headers.emplace("Content-Disposition", "attachment; filename=\"answers.pdf\"");
  cef_sim::SetSiteResponse("https://exam.example/answers", file);
  cef_sim::SetSitePage("https://exam.example/a", Page("A"));
  const int id = Open("https://exam.example/a");

  Load(id, "https://exam.example/answers");
  EXPECT_EQ(Address(id), "https://exam.example/a");
  EXPECT_TRUE(log_->Contains("Download blocked: answers.pdf"));
  ASSERT_EQ(cef_sim::Downloads().size(), 1u);
  EXPECT_TRUE(cef_sim::Downloads()[0].canceled);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  cef_sim::SetDownloadFolder("");
  std::filesystem::remove_all(folder);
}

class RecordingItem : public CefDownloadItem {
 public:
  bool IsValid() override { return true; }
  bool IsInProgress() override { return true; }
  bool IsComplete() override { return false; }
  bool IsCanceled() override { return false; }
  CefString GetFullPath() override { return "C:\\Downloads\\answers.pdf"; }
  CefString GetURL() override { return "https://exam.example/answers"; }
  CefString GetSuggestedFileName() override { return "answers.pdf"; }

 private:
  IMPLEMENT_REFCOUNTING(RecordingItem);
};

class RecordingItemCallback : public CefDownloadItemCallback {
 public:
  void Cancel() override { ++cancels; }
  void Pause() override {}
  void Resume() override {}
  int cancels = 0;

 private:
  IMPLEMENT_REFCOUNTING(RecordingItemCallback);
};

TEST_F(RequestPolicyTest, AnyDownloadProgressIsCancelled) {
  CefRefPtr<client::WindowedClientHandler> handler =
      new client::WindowedClientHandler(&window_, true, "");
  CefRefPtr<RecordingItemCallback> callback = new RecordingItemCallback();
  handler->OnDownloadUpdated(nullptr, new RecordingItem(), callback.get());
  EXPECT_EQ(callback->cancels, 1);
  EXPECT_TRUE(log_->Contains("Download cancelled: C:\\Downloads\\answers.pdf"));
}

TEST_F(RequestPolicyTest, ClientCertificateChosenByNameOrNone) {
  struct Case {
    std::vector<std::string> switches;
    std::string selected;
  };
  const std::vector<Case> cases = {
      {{}, "Alice"},  // the engine's default: the first one
      {{"--ssl-client-certificate"}, ""},
      {{"--ssl-client-certificate=Bob"}, "Bob"},
      {{"--ssl-client-certificate=bob"}, ""},
      {{"--ssl-client-certificate=Nobody"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches.empty() ? "no switch" : c.switches[0]);
    log_.reset();
    orvel_test::ResetSystemState();
    log_ = std::make_unique<cef_sim::ScopedLogCapture>();
    ConfigureDefault();
    std::vector<std::string> argv = {"client_policy_tests"};
    argv.insert(argv.end(), c.switches.begin(), c.switches.end());
    cef_sim::SetGlobalCommandLine(argv);
    cef_sim::ClearSentRequests();
    SiteResponse site = Html(Page("Secure"));
    site.requests_client_certificate = true;
    site.client_certificates = {"Alice", "Bob"};
    cef_sim::SetSiteResponse("https://exam.example/cert", site);
    const int id = Open("https://exam.example/cert");
    ASSERT_EQ(cef_sim::ClientCertificateRequests().size(), 1u);
    EXPECT_TRUE(cef_sim::ClientCertificateRequests()[0].answered);
    EXPECT_EQ(cef_sim::ClientCertificateRequests()[0].selected, c.selected);
    EXPECT_EQ(Address(id), "https://exam.example/cert") << "the page loads";
    MainFrame(id)->GetBrowser()->GetHost()->CloseBrowser(true);
    Wait([] { return cef_sim::OpenBrowserIds().empty(); });
  }
}

TEST_F(RequestPolicyTest, OwnMediaAnswerFollowsTheDisabledFlag) {
  CefRefPtr<client::WindowedClientHandler> handler =
      new client::WindowedClientHandler(&window_, true, "");
  CefRefPtr<orvel_test::RecordingMediaCallback> callback = new orvel_test::RecordingMediaCallback();
  EXPECT_TRUE(handler->OnRequestMediaAccessPermission(nullptr, nullptr, "https://exam.example",
                                                      CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE,
                                                      callback.get()));
  EXPECT_EQ(callback->granted, std::vector<uint32_t>{CEF_MEDIA_PERMISSION_NONE});
  EXPECT_FALSE(handler->OnShowPermissionPrompt(nullptr, 1, "https://exam.example", 1, nullptr));
}

}  // namespace
