// What a browser of the client handler may load, open and send, driven through the simulated
// engine from pages in renderer child processes: page loads, the resources and frames pages ask
// for, redirects, history, the links users click and the windows page scripts open, downloads,
// certificate errors, authentication challenges, external schemes and the system's own pages. The network's
// record shows what left; the hosting window shows what the user would see.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/network_error_page.h"
#include "client/request_policy.h"
#include "client/windowed_client_handler.h"
#include "config/orvel_configuration.h"
#include "lockdown/orvel_av_capture_manager.h"
#include "lockdown/orvel_process_detector.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_download_handler.h"
#include "platform/cef/sim/command_line_sim.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/network_log.h"
#include "platform/cef/sim/page_actions_sim.h"
#include "platform/cef/sim/site_map.h"
#include "platform/cef/sim/ssl_status_sim.h"
#include "platform/win/sim/win_sim.h"
#include "shell/root_window.h"
#include "tests/client/client_test_support.h"
#include "tests/client/queued_main_loop.h"
#include "tests/config/config_test_env.h"
#include "tests/shell/root_window_fakes.h"
#include "tests/support/open_browser.h"
#include "tests/support/process_temp_dir.h"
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
    // Pages run in renderer child processes: this executable started again.
    cef_sim::SetStartRenderers(true);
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

  // A browser of a windowed client handler (a new one unless given) showing `url`.
  int Open(const std::string& url, CefRefPtr<client::WindowedClientHandler> handler = nullptr) {
    handler_ = handler ? handler.get() : new client::WindowedClientHandler(&window_, true, "");
    CefWindowInfo window_info = orvel_test::AlloyWindow();
    window_info.SetAsWindowless(nullptr);
    const int id = orvel_test::OpenBrowser([this](const auto& done) { return Wait(done); },
                                           handler_, url, window_info);
    Settle();
    return id;
  }
  CefRefPtr<CefFrame> MainFrame(int id) {
    return CefBrowserHost::GetBrowserByIdentifier(id)->GetMainFrame();
  }
  void Load(int id, const std::string& url) {
    MainFrame(id)->LoadURL(url);
    Settle();
  }
  // The user clicks on an element of the page shown (modifier keys and button as event flags).
  void Click(int id, const std::string& element, uint32_t event_flags = 0) {
    ASSERT_TRUE(cef_sim::FireClick(id, element, event_flags)) << element;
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

// The browser the lockdown's blocking pages go to.
class PageHost : public BlockedProcessPageHost, public AVDetectionWindows {
 public:
  explicit PageHost(int browser_id) : browser_id_(browser_id) {}
  CefRefPtr<CefBrowser> GetActiveBrowser() override {
    return CefBrowserHost::GetBrowserByIdentifier(browser_id_);
  }
  HWND GetActiveWindowHandle() override { return nullptr; }
  void CloseAllWindows(bool) override {}

 private:
  const int browser_id_;
};

// Each scenario starts on the start page of the testing application and does one thing: loads an
// address, or clicks (as the user) on an element of the page, whose own script may open windows.
struct Scenario {
  const char* name;
  std::map<std::string, SiteResponse> sites;
  std::function<void(RequestPolicyTest*, int)> act;
  std::string final_address;  // "data:": a page the system generated
  std::vector<std::string> left;
  std::vector<std::string> never_left;
  std::vector<std::string> log_lines;
  std::vector<std::string> windows = {};  // root windows opened, by address
  size_t popups = 0;                      // pop-ups the engine was let to open
  std::function<void(RequestPolicyTest*, int)> check = nullptr;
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

constexpr char kStart[] = "https://exam.example/start";
constexpr char kNext[] = "https://exam.example/next";

// The start page: links of every kind, and buttons whose script opens windows.
const char kStartBody[] =
    "<a id=\"next\" href=\"/next\">next</a>"
    "<a id=\"evil\" href=\"https://evil.example/\">evil</a>"
    "<a id=\"blank\" href=\"/next\" target=\"_blank\">blank</a>"
    "<a id=\"mail\" href=\"mailto:help@exam.example\">mail</a>"
    "<a id=\"answers\" href=\"/answers\">answers</a>"
    "<button id=\"open\">open</button><button id=\"popup\">popup</button>"
    "<button id=\"pip\">pip</button>"
    "<script>"
    "document.getElementById('open').onclick = function () { window.open('/next'); };"
    "document.getElementById('popup').addEventListener('click', function () {"
    "  window.open('/next', 'quiz', 'width=300,height=200'); });"
    "document.getElementById('pip').onclick = function () {"
    "  documentPictureInPicture.requestWindow(); };"
    "</script>";

SiteResponse Attachment() {
  SiteResponse file = Html("%PDF");
  file.mime_type = "application/pdf";
  file.headers.emplace("Content-Disposition", "attachment; filename=\"answers.pdf\"");
  return file;
}

using RequestPolicyScenarioTest = RequestPolicyTest;

TEST_F(RequestPolicyScenarioTest, EveryLoadStaysInsideTheAllowedAddresses) {
  const auto load = [](std::string url) {
    return [url](RequestPolicyTest* test, int id) { test->Load(id, url); };
  };
  const auto click = [](std::string element, uint32_t flags = 0) {
    return [element, flags](RequestPolicyTest* test, int id) { test->Click(id, element, flags); };
  };
  const auto sub_frame = [](RequestPolicyTest* test, int id) -> CefRefPtr<CefFrame> {
    CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(id);
    std::vector<CefString> ids;
    browser->GetFrameIdentifiers(ids);
    EXPECT_EQ(ids.size(), 2u) << "the main frame and one sub-frame";
    for (const CefString& frame_id : ids) {
      CefRefPtr<CefFrame> frame = browser->GetFrameByIdentifier(frame_id);
      if (frame && !frame->IsMain()) {
        EXPECT_EQ(frame->GetParent()->GetIdentifier(), test->MainFrame(id)->GetIdentifier());
        return frame;
      }
    }
    ADD_FAILURE() << "no sub-frame";
    return nullptr;
  };
  const std::string kSecurePage = "https://exam.example/secure/page";
  const std::vector<Scenario> scenarios = {
      {"allowed page loaded", {}, load(kNext), kNext, {kNext}, {}, {}},
      {"allowed link clicked", {}, click("next"), kNext, {kNext}, {}, {}},
      {"refused page loaded", {}, load("https://evil.example/"), kErrorUrl, {kBase},
       {"https://evil.example/"},
       {"URL is not valid and resource blocked, [https://evil.example/]"}},
      {"refused link clicked", {}, click("evil"), kErrorUrl, {kBase}, {"https://evil.example/"},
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
      {"allowed sub-frame: a frame of its own, its own image",
       {{"https://exam.example/framed",
         Html(Page("Framed", "<iframe name=\"quiz\" src=\"/inner\"></iframe>"))},
        {"https://exam.example/inner", Html(Page("Inner", "<img src=\"/inner.png\">"))}},
       load("https://exam.example/framed"), "https://exam.example/framed",
       {"https://exam.example/inner", "https://exam.example/inner.png"}, {}, {}, {}, 0,
       [sub_frame](RequestPolicyTest* test, int id) {
         CefRefPtr<CefFrame> frame = sub_frame(test, id);
         ASSERT_TRUE(frame);
         EXPECT_EQ(frame->GetURL().ToString(), "https://exam.example/inner");
         EXPECT_EQ(frame->GetName().ToString(), "quiz");
         EXPECT_TRUE(test->window_.Has("address https://exam.example/framed"));
         EXPECT_FALSE(test->window_.Has("address https://exam.example/inner"))
             << "the hosting window hears of the main frame only";
       }},
      {"refused sub-frame: its own frame goes to the network-error address",
       {{"https://exam.example/framed",
         Html(Page("Framed", "<iframe src=\"https://evil.example/f\"></iframe>"))}},
       load("https://exam.example/framed"), "https://exam.example/framed",
       {"https://exam.example/framed", kBase}, {"https://evil.example/f"},
       {"URL is not valid and resource blocked, [https://evil.example/f]"}, {}, 0,
       [sub_frame](RequestPolicyTest* test, int id) {
         CefRefPtr<CefFrame> frame = sub_frame(test, id);
         ASSERT_TRUE(frame);
         EXPECT_EQ(frame->GetURL().ToString(), kErrorUrl);
       }},
      {"sub-frame redirected from an allowed to a refused address",
       {{"https://exam.example/framed",
         Html(Page("Framed", "<iframe src=\"/hop\"></iframe>"))},
        {"https://exam.example/hop", RedirectTo("https://evil.example/f")}},
       load("https://exam.example/framed"), "https://exam.example/framed",
       {"https://exam.example/hop"}, {"https://evil.example/f"},
       {"URL is not valid and resource blocked, [https://evil.example/f]"}, {}, 0,
       [sub_frame](RequestPolicyTest* test, int id) {
         CefRefPtr<CefFrame> frame = sub_frame(test, id);
         ASSERT_TRUE(frame);
         EXPECT_EQ(frame->GetURL().ToString(), kErrorUrl);
       }},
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
      {"Authorization header exactly where the header list matches",
       {{kSecurePage,
         Html(Page("Secure", "<img src=\"/secure/pic.png\"><img src=\"/open.png\">"))}},
       load(kSecurePage), kSecurePage,
       {kSecurePage, "https://exam.example/secure/pic.png", "https://exam.example/open.png"}, {},
       {}, {}, 0,
       [kSecurePage](RequestPolicyTest* test, int) {
         EXPECT_EQ(test->HeadersOf(kSecurePage, "Authorization"),
                   std::vector<std::string>{kHeaderValue});
         EXPECT_EQ(test->HeadersOf("https://exam.example/secure/pic.png", "Authorization"),
                   std::vector<std::string>{kHeaderValue});
         EXPECT_TRUE(test->HeadersOf("https://exam.example/open.png", "Authorization").empty());
       }},
      {"back refused, whatever the entry's transition carries", {},
       [](RequestPolicyTest* test, int id) {
         test->Click(id, "next");
         ASSERT_EQ(test->Address(id), kNext);
         cef_sim::ClearSentRequests();
         EXPECT_TRUE(cef_sim::GoBack(id));
         test->Settle();
       },
       kNext, {}, {kStart}, {}, {}, 0,
       [](RequestPolicyTest*, int id) {
         EXPECT_EQ(cef_sim::HistoryIndex(id), 1);
         EXPECT_TRUE(cef_sim::SentRequests().empty());
       }},
      // The network-error address is the base address with a fragment: going back from it stays
      // in the document, and the engine does not ask OnBeforeBrowse.
      {"back from the network-error address inside the page refused", {},
       [](RequestPolicyTest* test, int id) {
         test->Load(id, kBase);
         test->Load(id, "https://evil.example/");
         ASSERT_EQ(test->Address(id), kErrorUrl);
         cef_sim::ClearSentRequests();
         EXPECT_TRUE(cef_sim::GoBack(id));
         test->Settle();
       },
       kErrorUrl, {}, {kBase, "https://evil.example/"},
       {"URL is not valid and resource blocked, [https://evil.example/]",
        "Back/forward inside the page refused: https://exam.example/app/"}},
      {"window.open from the page's click handler", {}, click("open"), kStart, {}, {kNext}, {}},
      {"window.open with features: a pop-up", {}, click("popup"), kStart, {}, {kNext}, {}},
      {"window.open while a page loads",
       {{"https://exam.example/opener",
         Html(Page("Opener", "<script>window.open('/next');</script>"))}},
       load("https://exam.example/opener"), "https://exam.example/opener",
       {"https://exam.example/opener"}, {kNext}, {}},
      {"target=_blank link", {}, click("blank"), kStart, {}, {kNext}, {}},
      {"Ctrl-click opens a root window on the link, the page stays", {},
       click("next", EVENTFLAG_CONTROL_DOWN), kStart, {}, {kNext}, {}, {kNext}},
      {"Ctrl+Shift-click opens a root window on the link", {},
       click("next", EVENTFLAG_CONTROL_DOWN | EVENTFLAG_SHIFT_DOWN), kStart, {}, {kNext}, {},
       {kNext}},
      {"middle click opens a root window on the link", {},
       click("next", EVENTFLAG_MIDDLE_MOUSE_BUTTON), kStart, {}, {kNext}, {}, {kNext}},
      {"document picture-in-picture: the engine's own window is refused", {}, click("pip"),
       kStart, {}, {}, {"Picture-in-picture window refused"}},
      {"download refused before it starts", {}, click("answers"), kStart,
       {"https://exam.example/answers"}, {}, {"Download blocked: answers.pdf"}, {}, 0,
       [](RequestPolicyTest*, int) {
         ASSERT_EQ(cef_sim::Downloads().size(), 1u);
         EXPECT_TRUE(cef_sim::Downloads()[0].canceled);
         EXPECT_FALSE(cef_sim::Downloads()[0].complete);
       }},
      {"a type the engine cannot show is a download, refused too",
       {{"https://exam.example/setup.exe", [] {
           SiteResponse r = Html("MZ");
           r.mime_type = "application/x-msdownload";
           return r;
         }()}},
       load("https://exam.example/setup.exe"), kStart, {"https://exam.example/setup.exe"}, {},
       {"Download blocked: setup.exe"}, {}, 0,
       [](RequestPolicyTest*, int) {
         ASSERT_EQ(cef_sim::Downloads().size(), 1u);
         EXPECT_TRUE(cef_sim::Downloads()[0].canceled);
         EXPECT_FALSE(cef_sim::Downloads()[0].complete);
       }},
      {"certificate error", {{"https://exam.example/badcert", [] {
                               SiteResponse r = Html(Page("Bad"));
                               r.certificate_error = ERR_CERT_AUTHORITY_INVALID;
                               return r;
                             }()}},
       // The request ends with the certificate error, which the load-error handling shows.
       load("https://exam.example/badcert"), "data:", {}, {"https://exam.example/badcert"},
       {"OnCertificateError"}},
      {"401 never answered: the site's own page is shown",
       {{"https://exam.example/protected", [] {
           SiteResponse r = Html(Page("Sign in"));
           r.status = 401;
           r.auth_realm = "exam";
           return r;
         }()}},
       load("https://exam.example/protected"), "https://exam.example/protected",
       {"https://exam.example/protected"}, {}, {}, {}, 0,
       [](RequestPolicyTest*, int) {
         ASSERT_EQ(cef_sim::AuthChallenges().size(), 1u);
         EXPECT_FALSE(cef_sim::AuthChallenges()[0].answered);
       }},
      // The engine fails the load with ERR_UNKNOWN_URL_SCHEME, which the load-error handling shows.
      {"mailto link clicked starts nothing", {}, click("mail"), "data:", {},
       {"mailto:help@exam.example"}, {}, {}, 0,
       [](RequestPolicyTest*, int) {
         ASSERT_EQ(cef_sim::ExternalProtocolRequests().size(), 1u);
         EXPECT_FALSE(cef_sim::ExternalProtocolRequests()[0].launched);
       }},
      {"the system's network-error page", {},
       [](RequestPolicyTest* test, int id) {
         client::ShowNetworkErrorPage(test->MainFrame(id), "https://exam.example/x", "text");
         test->Settle();
       },
       "data:", {}, {}, {}},
      {"the system's blocked-process page", {},
       [](RequestPolicyTest* test, int id) {
         PageHost host(id);
         SetBlockedProcessPageHostForTesting(&host);
         ShowBlockedProcessPage("recorder.exe");
         SetBlockedProcessPageHostForTesting(nullptr);
         test->Settle();
       },
       "data:", {}, {}, {}},
      {"the system's capture and game-bar page", {},
       [](RequestPolicyTest* test, int id) {
         PageHost host(id);
         SetAVDetectionWindowsForTesting(&host);
         OnAVDetected();
         SetAVDetectionWindowsForTesting(nullptr);
         test->Settle();
       },
       "data:", {}, {}, {}},
  };
  const std::filesystem::path folder = orvel_test::ProcessTempDir() / "policy-downloads";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  cef_sim::SetDownloadFolder(folder.string());
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    log_.reset();
    orvel_test::ResetSystemState();
    log_ = std::make_unique<cef_sim::ScopedLogCapture>();
    ConfigureDefault();
    cef_sim::ClearSiteMap();
    cef_sim::SetSitePage(orvel_test::kTrustedToolkitUrl, Page("Loader"));
    cef_sim::SetSitePage(kBase, Page("Application"));
    cef_sim::SetSitePage(kStart, Page("Start", kStartBody));
    cef_sim::SetSitePage(kNext, Page("Next"));
    cef_sim::SetSiteResponse("https://exam.example/answers", Attachment());
    for (const auto& [url, response] : scenario.sites) cef_sim::SetSiteResponse(url, response);
    const int id = Open(kStart);
    ASSERT_EQ(Address(id), kStart);
    cef_sim::ClearSentRequests();
    cef_sim::ClearOpenedPopups();
    MadeWindows().clear();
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
      EXPECT_FALSE(log_->Contains("Invalid URL causing redirect")) << "no address refused";
    }
    std::vector<std::string> windows;
    for (const auto& window : MadeWindows()) windows.push_back(window->config_url);
    EXPECT_EQ(windows, scenario.windows);
    EXPECT_EQ(cef_sim::OpenedPopups().size(), scenario.popups);
    if (scenario.check) scenario.check(this, id);
    // Whatever happened: nothing was saved, and nothing refused ever left.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    for (const cef_sim::SentRequest& sent : cef_sim::SentRequests())
      EXPECT_TRUE(OrvelConfiguration::Instance().IsUrlAllowed(sent.url)) << sent.url;
    MainFrame(id)->GetBrowser()->GetHost()->CloseBrowser(true);
    Wait([] { return cef_sim::OpenBrowserIds().empty(); });
  }
  cef_sim::SetDownloadFolder("");
  std::filesystem::remove_all(folder);
}

// The SSL information page opens in a root window of its own, whose browser loads the page the
// system generated although the address lists admit no data: address.
TEST_F(RequestPolicyTest, TheSslInformationPageLoadsInItsOwnWindow) {
  ConfigureDefault();
  cef_sim::SiteCertificate certificate;
  certificate.subject = "exam.example";
  certificate.issuer = "Example Issuing CA";
  cef_sim::SetSiteCertificate("https://exam.example", certificate);
  cef_sim::SetSitePage(kStart, Page("Start"));
  const int id = Open(kStart);
  handler_->ShowSslInfoPage(CefBrowserHost::GetBrowserByIdentifier(id));
  loop_.RunPending();
  ASSERT_EQ(MadeWindows().size(), 1u);
  const std::string page = MadeWindows()[0]->config_url;
  ASSERT_EQ(page.rfind("data:text/html;base64,", 0), 0u) << page.substr(0, 40);
  EXPECT_FALSE(OrvelConfiguration::Instance().IsUrlAllowed(page));

  // The new window's browser, with a client handler of its own.
  log_->Clear();
  const int shown = Open(page);
  EXPECT_EQ(Address(shown), page);
  EXPECT_FALSE(log_->Contains("URL is not valid"));
  EXPECT_FALSE(log_->Contains("Invalid URL causing redirect"));
  cef_sim::ClearSiteCertificates();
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

// The engine's callback for one request, passed on; records whether anyone answered through it.
class WatchedCallback : public CefCallback {
 public:
  WatchedCallback(CefRefPtr<CefCallback> engine, std::shared_ptr<std::atomic<bool>> used)
      : engine_(engine), used_(std::move(used)) {}
  void Continue() override {
    *used_ = true;
    engine_->Continue();
  }
  void Cancel() override {
    *used_ = true;
    engine_->Cancel();
  }

 private:
  CefRefPtr<CefCallback> engine_;
  std::shared_ptr<std::atomic<bool>> used_;
  IMPLEMENT_REFCOUNTING(WatchedCallback);
};

// The system's own check between the engine and the handler's answer, watched on the IO thread.
class WatchedHandler : public client::WindowedClientHandler {
 public:
  struct Check {
    std::string url;
    cef_return_value_t answer;
    bool engine_callback;
    std::shared_ptr<std::atomic<bool>> callback_used;
  };
  using WindowedClientHandler::WindowedClientHandler;
  cef_return_value_t OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                          CefRefPtr<CefRequest> request,
                                          CefRefPtr<CefCallback> callback) override {
    auto used = std::make_shared<std::atomic<bool>>(false);
    const cef_return_value_t answer = WindowedClientHandler::OnBeforeResourceLoad(
        browser, frame, request, callback ? new WatchedCallback(callback, used) : nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    checks_.push_back({request->GetURL().ToString(), answer, callback != nullptr, used});
    return answer;
  }
  std::vector<Check> checks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return checks_;
  }

 private:
  std::mutex mutex_;
  std::vector<Check> checks_;
};

// The engine hands every check a callback for an answer given later; the system answers each
// request at once and never through the callback, so what it returns is what happens.
TEST_F(RequestPolicyTest, ResourceChecksAnswerAtOnceThoughTheEngineOffersACallback) {
  ConfigureDefault();
  const std::string secure = "https://exam.example/secure/page";
  cef_sim::SetSitePage(kStart, Page("Start", "<img src=\"https://evil.example/pic.png\">"));
  cef_sim::SetSitePage(secure, Page("Secure"));
  cef_sim::SetSitePage(kBase, Page("Application"));
  CefRefPtr<WatchedHandler> handler = new WatchedHandler(&window_, true, "");
  const int id = Open(kStart, handler);
  Load(id, secure);
  const std::map<std::string, cef_return_value_t> expected = {
      {kStart, RV_CONTINUE},
      {"https://evil.example/pic.png", RV_CANCEL},
      {kErrorUrl, RV_CONTINUE},
      {secure, RV_CONTINUE}};
  std::map<std::string, cef_return_value_t> answers;
  for (const WatchedHandler::Check& check : handler->checks()) {
    SCOPED_TRACE(check.url);
    EXPECT_TRUE(check.engine_callback);
    EXPECT_FALSE(*check.callback_used);
    answers[check.url] = check.answer;
  }
  EXPECT_EQ(answers, expected);
  EXPECT_FALSE(Left("https://evil.example/pic.png"));
  EXPECT_EQ(HeadersOf(secure, "Authorization"), std::vector<std::string>{kHeaderValue});
  EXPECT_EQ(Address(id), secure);
}

// The testing application keeps its route in the base address's fragment: the network-error
// address follows it.
TEST_F(RequestPolicyTest, TheNetworkErrorAddressKeepsTheBaseAddressFragment) {
  Configure("https://exam.example/app#/home", {"https://exam.example/"}, {});
  cef_sim::SetSitePage("https://exam.example/a", Page("A"));
  cef_sim::SetSitePage("https://exam.example/app", Page("Application"));
  const int id = Open("https://exam.example/a");
  Load(id, "https://evil.example/");
  EXPECT_EQ(Address(id), "https://exam.example/app#/home#network-error/client_bad_url");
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

// An address the main frame reaches without a request (a change of fragment) is checked when it
// shows: once the allowed addresses no longer admit the page, it is replaced by the network-error
// address and the window never shows the refused one.
TEST_F(RequestPolicyTest, ARefusedAddressChangeShowsTheNetworkErrorAddress) {
  ConfigureDefault();
  cef_sim::SetSitePage(kStart, Page("Start"));
  cef_sim::SetSitePage(kBase, Page("App"));
  const int id = Open(kStart);
  ASSERT_EQ(Address(id), kStart);
  // The test narrows the allowed addresses while its page stays open.
  OrvelConfiguration::Instance().SetValidUrlPrefixes({"https://exam.example/app/"});
  log_->Clear();
  Load(id, std::string(kStart) + "#question-2");
  EXPECT_TRUE(log_->Contains("On Address change, Invalid URL causing redirect: " +
                                 std::string(kStart) + "#question-2",
                             cef_logging::LOGGING_ERROR));
  EXPECT_TRUE(Address(id) == kErrorUrl) << Address(id).substr(0, 80);
  EXPECT_FALSE(window_.Has("address " + std::string(kStart) + "#question-2"));
}

}  // namespace

int main(int argc, char** argv) {
  // Started again as a renderer, this executable runs the renderer's role and ends.
  const int exit_code = CefExecuteProcess(CefMainArgs(argc, argv), nullptr, nullptr);
  if (exit_code >= 0) return exit_code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
