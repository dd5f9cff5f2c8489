// The client handlers with real browsers of the simulated engine: pages load in renderer child
// processes (this executable started again), browsers close through the engine's handshake, and
// the hosting window hears of it on the main loop's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/client_util.h"
#include "client/default_client_handler.h"
#include "client/network_error_page.h"
#include "client/orvel_autofill_disabler.h"
#include "client/windowed_client_handler.h"
#include "config/log_proxy_appender.h"
#include "config/log_setup.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_request_context.h"
#include "platform/cef/sim/browser_events_sim.h"
#include "platform/cef/sim/command_line_sim.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/site_map.h"
#include "shell/browser_process_app.h"
#include "tests/client/client_test_support.h"
#include "tests/client/queued_main_loop.h"
#include "tests/shell/root_window_fakes.h"
#include "tests/support/fresh_process.h"
#include "tests/support/open_browser.h"
#include "tests/support/win_sim_fixture.h"

namespace {

using client::ClientHandler;
using client::DefaultClientHandler;
using client::WindowedClientHandler;
using orvel_test::RecordingWindow;

constexpr char kStartPage[] =
    "<html><head><title>Testing application</title></head><body>"
    "<script>window.started = 1;</script></body></html>";

using TestMainLoop = orvel_test::QueuedMainLoop;

class ClientBrowserTest : public WinSimTest {
 protected:
  void SetUp() override {
    WinSimTest::SetUp();
    cef_sim::ClearSiteMap();
    orvel_test::SetToolkitUrl(orvel_test::kTrustedToolkitUrl);
    cef_sim::SetSitePage(orvel_test::kTrustedToolkitUrl, kStartPage);
    cef_sim::SetStartRenderers(true);
  }
  void TearDown() override {
    for (int id : cef_sim::OpenBrowserIds()) {
      if (CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(id))
        CefPostTask(TID_UI, base::BindOnce([](CefRefPtr<CefBrowser> b) {
                      b->GetHost()->CloseBrowser(true);
                    }, browser));
    }
    Wait([] { return cef_sim::OpenBrowserIds().empty(); });
    context_.reset();
    loop_.RunPending();
    if (cef_sim::EngineInitialized()) CefShutdown();
    cef_sim::SetStartRenderers(false);
    cef_sim::ClearSiteMap();
    cef_sim::ResetGlobalCommandLine();
    cef_logging::SetMinLogLevel(cef_logging::LOGGING_INFO);
    WinSimTest::TearDown();
  }

  // Starts the engine with `switches`; the UI thread is this thread unless `multi_threaded`.
  void StartEngine(std::vector<std::string> switches = {}, bool multi_threaded = false,
                   CefRefPtr<CefApp> app = nullptr) {
    args_ = {"client_browser_tests"};
    args_.insert(args_.end(), switches.begin(), switches.end());
    argv_.clear();
    for (std::string& arg : args_) argv_.push_back(arg.data());
    argv_.push_back(nullptr);
    CefSettings settings;
    settings.multi_threaded_message_loop = multi_threaded ? 1 : 0;
    ASSERT_TRUE(CefInitialize(CefMainArgs(static_cast<int>(args_.size()), argv_.data()), settings,
                              app, nullptr));
    context_ = std::make_unique<orvel_test::FakeMainContext>();
  }

  // Runs the engine and the main loop's tasks until `done`, bounded.
  bool Wait(const std::function<bool()>& done) {
    return cef_sim::RunUntil([&] {
      loop_.RunPending();
      return done();
    });
  }

  // A browser of `client` in a top-level window (or without a window), loading `url`; its
  // identifier.
  int CreateBrowser(CefRefPtr<CefClient> client, const std::string& url, bool windowless = false) {
    CefWindowInfo window_info = orvel_test::AlloyWindow();
    if (windowless) window_info.SetAsWindowless(nullptr);
    return orvel_test::OpenBrowser([this](const auto& done) { return Wait(done); }, client, url,
                                   window_info);
  }

  // Closes the browser; its renderer child (unless it crashed) must end with 0.
  void Close(int browser_id, bool renderer_crashed = false) {
    CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(browser_id);
    ASSERT_TRUE(browser);
    CefPostTask(TID_UI, base::BindOnce([](CefRefPtr<CefBrowser> b) {
                  b->GetHost()->CloseBrowser(false);
                }, browser));
    EXPECT_TRUE(Wait([&] { return cef_sim::GetBrowserRecord(browser_id)->closed; }));
    if (!renderer_crashed) {
      EXPECT_EQ(cef_sim::GetBrowserRecord(browser_id)->renderer_exit_code, std::optional<int>(0));
    }
  }

  CefRefPtr<WindowedClientHandler> MakeHandler(RecordingWindow* window) {
    return new WindowedClientHandler(window, true, "");
  }

  TestMainLoop loop_;
  std::unique_ptr<orvel_test::FakeMainContext> context_;
  RecordingWindow window_;
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

TEST_F(ClientBrowserTest, TwoBrowsersShareOneRouterUntilTheLastCloses) {
  RUN_IN_FRESH_PROCESS();
  StartEngine();
  CefRefPtr<WindowedClientHandler> handler = MakeHandler(&window_);
  const int first = CreateBrowser(handler, handler->startup_url());
  const int second = CreateBrowser(handler, handler->startup_url());
  ASSERT_TRUE(cef_sim::WaitForLoads());
  EXPECT_EQ(handler->browser_count(), 2);
  CefRefPtr<CefMessageRouterBrowserSide> router = handler->message_router();
  ASSERT_TRUE(router);
  // A message that is not the router's is left to the caller's own dispatch.
  CefRefPtr<cef_sim::SimBrowser> browser =
      static_cast<cef_sim::SimBrowser*>(CefBrowserHost::GetBrowserByIdentifier(first).get());
  EXPECT_FALSE(browser->DeliverProcessMessage(
      browser->main_frame()->GetIdentifier().ToString(), PID_RENDERER,
      CefProcessMessage::Create("event")));
  browser = nullptr;

  Close(first);
  EXPECT_EQ(handler->browser_count(), 1);
  EXPECT_EQ(handler->message_router().get(), router.get()) << "kept while a browser remains";
  Close(second);
  EXPECT_EQ(handler->browser_count(), 0);
  EXPECT_FALSE(handler->message_router());

  const int third = CreateBrowser(handler, handler->startup_url());
  EXPECT_EQ(handler->browser_count(), 1);
  ASSERT_TRUE(handler->message_router());
  EXPECT_NE(handler->message_router().get(), router.get()) << "a new router";
  Close(third);

  const std::string f = std::to_string(first), s = std::to_string(second);
  for (const std::string& event : {"created " + f, "created " + s, "closing " + f, "closed " + f,
                                   "closing " + s, "closed " + s})
    EXPECT_TRUE(window_.Has(event)) << event;
  // A window's browsers are its own: the root-window manager never counts them as unowned.
  EXPECT_EQ(loop_.quit_count, 0);
}

TEST_F(ClientBrowserTest, DefaultHandlerBrowsersAreCountedAsUnowned) {
  RUN_IN_FRESH_PROCESS();
  StartEngine();
  CefRefPtr<DefaultClientHandler> handler = new DefaultClientHandler();
  const int id = CreateBrowser(handler, orvel_test::kTrustedToolkitUrl);
  ASSERT_TRUE(cef_sim::WaitForLoads());
  EXPECT_EQ(handler->browser_count(), 1);
  EXPECT_EQ(loop_.quit_count, 0);
  Close(id);
  // The last unowned browser gone and no root window: the program ends.
  EXPECT_TRUE(Wait([&] { return loop_.quit_count == 1; }));
}

TEST_F(ClientBrowserTest, SecondaryBrowserClosingLeavesTheMainPagesLogStream) {
  RUN_IN_FRESH_PROCESS();
  StartEngine();
  SetUpRootAppender();
  std::shared_ptr<LogProxyAppender> appender = LogProxyAppender::FindRootAppender();
  ASSERT_TRUE(appender);
  appender->TakeEntries();

  RecordingWindow secondary_window;
  CefRefPtr<WindowedClientHandler> main_handler = MakeHandler(&window_);
  CefRefPtr<WindowedClientHandler> secondary_handler = MakeHandler(&secondary_window);
  const int main_id = CreateBrowser(main_handler, main_handler->startup_url());
  const int secondary_id = CreateBrowser(secondary_handler, secondary_handler->startup_url());
  ASSERT_TRUE(cef_sim::WaitForLoads());
  CefRefPtr<cef_sim::SimBrowser> main_browser = static_cast<cef_sim::SimBrowser*>(
      CefBrowserHost::GetBrowserByIdentifier(main_id).get());
  // The page asked for its logs ("SendLogs"): the main browser receives every new record.
  appender->SetBrowser(main_browser.get());
  CefRefPtr<cef_sim::SimFrame> main_frame = main_browser->main_frame();

  Close(secondary_id);
  main_frame->ClearRecords();
  LOG4CXX_ERROR(log4cxx::Logger::getLogger("com.orvel.oc.ClientHandler"), "still streaming");
  std::vector<cef_sim::SentProcessMessage> sent = main_frame->sent_messages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message->GetName().ToString(), "AddLogAppender");
  EXPECT_NE(sent[0].message->GetArgumentList()->GetString(1).ToString().find("still streaming"),
            std::string::npos);

  // The main page's own browser closing ends the stream; records wait again.
  Close(main_id);
  main_frame->ClearRecords();
  LOG4CXX_ERROR(log4cxx::Logger::getLogger("com.orvel.oc.ClientHandler"), "buffered");
  EXPECT_TRUE(main_frame->sent_messages().empty());
  EXPECT_EQ(appender->TakeEntries().size(), 1u);
}

TEST_F(ClientBrowserTest, WindowHearsEverythingOnTheMainLoopsThreadOnly) {
  RUN_IN_FRESH_PROCESS();
  StartEngine({}, /*multi_threaded=*/true);
  CefRefPtr<WindowedClientHandler> handler = MakeHandler(&window_);
  // Without a native window of its own: its closing then waits for no window message.
  const int id = CreateBrowser(handler, handler->startup_url(), /*windowless=*/true);
  ASSERT_TRUE(Wait([&] { return window_.Has("loading 0"); }));
  Close(id);
  ASSERT_TRUE(Wait([&] { return window_.Has("closed " + std::to_string(id)); }));

  const std::string i = std::to_string(id);
  for (const std::string& event :
       std::vector<std::string>{"created " + i, "loading 1", "title Testing application",
                                "loading 0", "closing " + i, "closed " + i})
    EXPECT_TRUE(window_.Has(event)) << event;
  for (const RecordingWindow::Event& event : window_.events())
    EXPECT_EQ(event.thread, loop_.owner_) << event.what << " arrived on another thread";
  EXPECT_FALSE(CefCurrentlyOn(TID_UI)) << "the engine's UI thread is a thread of its own";
}

struct StartHostCase {
  const char* toolkit_url;
  std::vector<std::string> switches;
  bool trusted;
  cef_state_t accessibility;
};

class ClientStartHostTest : public ClientBrowserTest,
                            public ::testing::WithParamInterface<StartHostCase> {};

// The engine starts once per process, so each case is a test of its own.
INSTANTIATE_TEST_SUITE_P(
    Hosts, ClientStartHostTest,
    ::testing::Values(
        StartHostCase{orvel_test::kTrustedToolkitUrl, {}, true, STATE_DISABLED},
        StartHostCase{orvel_test::kTrustedToolkitUrl, {"--orvel-readiness"}, true, STATE_ENABLED},
        StartHostCase{"https://cdn-app-eu.orvelcorvane.com/loader/", {}, true, STATE_DISABLED},
        StartHostCase{orvel_test::kUntrustedToolkitUrl, {}, false, STATE_DEFAULT},
        StartHostCase{"https://orvelcorvane.com/loader/", {}, false, STATE_DEFAULT}));

TEST_P(ClientStartHostTest, OnlyATrustedStartHostIsShown) {
  RUN_IN_FRESH_PROCESS();
  const StartHostCase& c = GetParam();
  {
    SCOPED_TRACE(c.toolkit_url);
    StartEngine(c.switches);
    orvel_test::SetToolkitUrl(c.toolkit_url);
    cef_sim::SetSitePage(c.toolkit_url, kStartPage);
    RecordingWindow window;
    CefRefPtr<WindowedClientHandler> handler = MakeHandler(&window);
    // An untrusted start address is not loaded at all: the handler's page is the only one.
    const int id = CreateBrowser(handler, c.trusted ? handler->startup_url() : "");
    ASSERT_TRUE(cef_sim::WaitForLoads());
    loop_.RunPending();

    const cef_sim::BrowserRecord record = *cef_sim::GetBrowserRecord(id);
    EXPECT_EQ(record.accessibility_state, c.accessibility);
    EXPECT_EQ(window.Has("created " + std::to_string(id)), c.trusted);
    if (c.trusted) {
      EXPECT_EQ(record.committed_url, handler->startup_url());
    } else {
      const std::string expected = client::GetDataUri(
          client::BuildNetworkErrorPage(client::GetOrigin(c.toolkit_url),
                                        "Invalid URL. Not supported."),
          "text/html");
      EXPECT_EQ(record.committed_url, expected);
      const std::optional<cef_sim::DataUrl> page = cef_sim::DecodeDataUrl(record.committed_url);
      ASSERT_TRUE(page);
      EXPECT_NE(page->content.find("<title>Network Error: Invalid URL. Not supported.</title>"),
                std::string::npos);
      // The start address's origin, not the address itself.
      const std::string origin = c.toolkit_url == std::string(orvel_test::kUntrustedToolkitUrl)
                                     ? "https://exam.example:8443"
                                     : "https://orvelcorvane.com";
      const size_t shown = page->content.find("<p>While Loading: ");
      ASSERT_NE(shown, std::string::npos);
      EXPECT_EQ(page->content.substr(shown, page->content.find("</p>", shown) - shown),
                "<p>While Loading: " + origin);
    }
    Close(id);
  }
}

class ClientOfflineTest : public ClientBrowserTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Modes, ClientOfflineTest, ::testing::Bool());

TEST_P(ClientOfflineTest, OfflineModeEmulatesANetworkWithoutConnection) {
  RUN_IN_FRESH_PROCESS();
  const bool offline = GetParam();
  {
    SCOPED_TRACE(offline);
    StartEngine(offline ? std::vector<std::string>{"--offline"} : std::vector<std::string>{});
    CefRefPtr<WindowedClientHandler> handler = MakeHandler(&window_);
    EXPECT_EQ(handler->offline(), offline);
    const int id = CreateBrowser(handler, handler->startup_url());
    ASSERT_TRUE(cef_sim::WaitForLoads());

    const std::vector<cef_sim::DevToolsCall> calls =
        cef_sim::GetBrowserRecord(id)->devtools_calls;
    // Once when the browser is made, once when the page's document is available.
    ASSERT_EQ(calls.size(), offline ? 2u : 0u);
    for (const cef_sim::DevToolsCall& call : calls) {
      EXPECT_EQ(call.method, "Network.emulateNetworkConditions");
      ASSERT_TRUE(call.params);
      EXPECT_TRUE(call.params->GetBool("offline"));
      for (const char* key : {"latency", "downloadThroughput", "uploadThroughput"}) {
        EXPECT_EQ(call.params->GetType(key), VTYPE_DOUBLE) << key;
        EXPECT_EQ(call.params->GetDouble(key), 0.0) << key;
      }
    }
    Close(id);
  }
}

TEST_F(ClientBrowserTest, RendererCrashDuringLoadLeavesTheBrowserToItsWindow) {
  RUN_IN_FRESH_PROCESS();
  StartEngine();
  cef_sim::SiteResponse crashing;
  crashing.body = kStartPage;
  crashing.crashes_renderer = true;
  cef_sim::SetSiteResponse(orvel_test::kTrustedToolkitUrl, crashing);

  CefRefPtr<WindowedClientHandler> handler = MakeHandler(&window_);
  const int id = CreateBrowser(handler, handler->startup_url());
  CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(id);
  ASSERT_TRUE(Wait([&] {
    return !static_cast<cef_sim::SimBrowser*>(browser.get())->renderer_terminations().empty();
  }));
  ASSERT_TRUE(cef_sim::WaitForLoads());

  // The browser lives on with its router and count; the window was not told it closed.
  EXPECT_EQ(handler->browser_count(), 1);
  EXPECT_TRUE(handler->message_router());
  EXPECT_FALSE(window_.Has("closed " + std::to_string(id)));
  Close(id, /*renderer_crashed=*/true);
  EXPECT_EQ(handler->browser_count(), 0);
  EXPECT_TRUE(window_.Has("closed " + std::to_string(id)));
}

TEST_F(ClientBrowserTest, PageGetsItsMediaAndPromptsWhileDraggedLinksAreRefused) {
  RUN_IN_FRESH_PROCESS();
  StartEngine({"--no-activate"});
  CefRefPtr<WindowedClientHandler> handler = MakeHandler(&window_);
  const int id = CreateBrowser(handler, handler->startup_url());
  ASSERT_TRUE(cef_sim::WaitForLoads());

  const uint32_t both =
      CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE | CEF_MEDIA_PERMISSION_DEVICE_VIDEO_CAPTURE;
  EXPECT_EQ(cef_sim::RequestMediaAccess(id, "https://www.orvelcorvane.com", both), both);
  EXPECT_EQ(cef_sim::RequestMediaAccess(id, "https://www.orvelcorvane.com",
                                        CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE),
            CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE);
  EXPECT_EQ(cef_sim::ShowPermissionPrompt(id, 9, "https://www.orvelcorvane.com", 0x20),
            CEF_PERMISSION_RESULT_ACCEPT);

  EXPECT_TRUE(cef_sim::DragEnter(id, false, "https://elsewhere.example/", DRAG_OPERATION_LINK));
  EXPECT_FALSE(cef_sim::DragEnter(id, true, "", DRAG_OPERATION_COPY));
  CefKeyEvent key;
  key.windows_key_code = 0x41;
  EXPECT_FALSE(cef_sim::PressKey(id, key)) << "keys are the keyboard hook's business";
  // The first page has finished loading: "no-activate" no longer holds focus back.
  EXPECT_TRUE(cef_sim::FocusBrowser(id, FOCUS_SOURCE_SYSTEM));
}

// --- Engine preferences ---

TEST_F(ClientBrowserTest, AutofillAndPaymentFeaturesAreSwitchedOff) {
  RUN_IN_FRESH_PROCESS();
  client::BrowserDelegateSet delegates;
  client::AddAutofillDisabler(delegates);
  cef_sim::ScopedLogCapture capture;
  StartEngine({}, false, new client::BrowserProcessApp(delegates));
  ASSERT_TRUE(Wait([&] { return capture.Contains("OnContextInitialized (AutofillDisabler)"); }));
  CefRefPtr<CefRequestContext> context = CefRequestContext::GetGlobalContext();
  ASSERT_TRUE(context);
  for (const char* name : client::kDisabledPreferences) {
    CefRefPtr<CefValue> value = context->GetPreference(name);
    ASSERT_TRUE(value) << name;
    EXPECT_EQ(value->GetType(), VTYPE_BOOL) << name;
    EXPECT_FALSE(value->GetBool()) << name;
  }
  EXPECT_FALSE(capture.Contains("AutofillDisabler: failed", cef_logging::LOGGING_ERROR));
}

}  // namespace
