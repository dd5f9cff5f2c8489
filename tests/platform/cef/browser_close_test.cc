// The close handshake of a browser in a native window: the window's close asks the browser, the
// browser refuses until its client agreed (DoClose), the engine closes the top-level window, and
// OnBeforeClose comes last, when the browser's window is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/cef/wrapper/cef_message_router.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/winuser.h"
#include "tests/platform/cef/browser_test_support.h"
#include "tests/support/fresh_process.h"
#include "tests/support/win_sim_fixture.h"

namespace {

using browser_test::RecordingClient;

// The application's top-level window: on WM_CLOSE it lets the window go only when the browser
// agrees, as an application of the engine must.
RecordingClient* g_client = nullptr;

// Each WM_CLOSE records two events. The first test shows the sequence: TryCloseBrowser answers
// false on the first WM_CLOSE and starts the browser's close, then a second WM_CLOSE arrives after
// do-close and answers true, so the window is destroyed only on that second pass. With no browser,
// may_close is true and the window goes at once.
LRESULT CALLBACK RootWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // g_client is null before SetUp creates the client and after TearDown clears it; a WM_CLOSE then
  // falls through to DefWindowProcW, which destroys the window.
  if (message == WM_CLOSE && g_client) {
    g_client->Record("root WM_CLOSE");
    CefRefPtr<CefBrowser> browser = g_client->browser();
    const bool may_close = !browser || browser->GetHost()->TryCloseBrowser();
    g_client->Record(std::string("try-close ") + (may_close ? "true" : "false"));
    if (may_close) DestroyWindow(window);
    // Returning without DestroyWindow is how the close is refused: the window stays and waits for
    // the next WM_CLOSE.
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Owns one visible top-level window, root_, run by RootWindowProc, and the RecordingClient that
// procedure reaches through g_client. Tests place their browsers inside root_ as children.
class BrowserCloseTest : public WinSimTest {
 protected:
  void SetUp() override {
    WinSimTest::SetUp();
    if (!orvel_test::InFreshProcessChild()) return;  // the engine starts once per process
    CefSettings settings;
    settings.log_severity = LOGSEVERITY_WARNING;
    ASSERT_TRUE(CefInitialize(CefMainArgs(), settings, nullptr, nullptr));
    // client_ holds the reference while g_client is only a raw copy for the window procedure. Both
    // are set before the window exists, so RootWindowProc sees the client for every message.
    client_ = new RecordingClient;
    g_client = client_.get();
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &RootWindowProc;
    window_class.lpszClassName = L"TestRootWindow";
    RegisterClassExW(&window_class);
    root_ = CreateWindowExW(0, L"TestRootWindow", L"root", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                            800, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(root_);
  }
  void TearDown() override {
    if (!orvel_test::InFreshProcessChild()) {
      WinSimTest::TearDown();
      return;
    }
    // A test may already have destroyed root_, by the handshake or directly. Destroying it here
    // also ends any child browser still open, as ParentDestroyedWithoutACloseStillEndsTheBrowser
    // shows.
    if (IsWindow(root_)) DestroyWindow(root_);
    // Every browser must reach OnBeforeClose before CefShutdown. g_client stays set until then, so
    // closes that pass through RootWindowProc are still recorded.
    cef_sim::RunUntil([] { return cef_sim::OpenBrowserIds().empty(); });
    // Cleared before client_ drops its reference, so the window procedure never reads a released
    // client.
    g_client = nullptr;
    client_ = nullptr;
    CefShutdown();
    WinSimTest::TearDown();
  }

  // The browser fills root_'s 800x600 area. It is created synchronously, so its OnAfterCreated
  // ("after-created") has already run when this returns.
  CefRefPtr<CefBrowser> CreateChildBrowser() {
    CefWindowInfo info;
    info.SetAsChild(root_, CefRect(0, 0, 800, 600));
    return CefBrowserHost::CreateBrowserSync(info, client_.get(), "", CefBrowserSettings(),
                                             nullptr, nullptr);
  }

  // False for an id with no record as well as for an open browser; true only once the engine
  // marked the record closed.
  bool Closed(int id) {
    auto record = cef_sim::GetBrowserRecord(id);
    return record && record->closed;
  }

  CefRefPtr<RecordingClient> client_;
  HWND root_ = nullptr;
};

TEST_F(BrowserCloseTest, ClosingTheWindowRunsTheHandshakeInOrder) {
  RUN_IN_FRESH_PROCESS();
  CefRefPtr<CefBrowser> browser = CreateChildBrowser();
  ASSERT_TRUE(browser);
  HWND browser_window = browser->GetHost()->GetWindowHandle();
  ASSERT_TRUE(IsWindow(browser_window));
  EXPECT_EQ(GetParent(browser_window), root_);
  const int id = browser->GetIdentifier();

  // Posted, not sent, so the close is handled while RunUntil runs rather than inside this call.
  PostMessageW(root_, WM_CLOSE, 0, 0);  // the user closes the window
  ASSERT_TRUE(cef_sim::RunUntil([&] { return Closed(id); }));
  // The first WM_CLOSE is refused because the client has not agreed yet. DoClose then runs, the
  // engine sends WM_CLOSE again, that one is accepted, and OnBeforeClose comes last.
  const std::vector<std::string> expected = {
      "after-created", "root WM_CLOSE", "try-close false", "do-close",
      "root WM_CLOSE", "try-close true", "before-close"};
  EXPECT_EQ(client_->events(), expected);
  EXPECT_FALSE(IsWindow(root_));
  EXPECT_FALSE(IsWindow(browser_window));
  // The test's reference keeps the object alive, but it reports itself invalid, and lookup by id
  // no longer finds it.
  EXPECT_FALSE(browser->IsValid());
  EXPECT_FALSE(CefBrowserHost::GetBrowserByIdentifier(id));
}

TEST_F(BrowserCloseTest, CloseBrowserFromTheApplicationTakesTheSameRoad) {
  RUN_IN_FRESH_PROCESS();
  CefRefPtr<CefBrowser> browser = CreateChildBrowser();
  ASSERT_TRUE(browser);
  browser->GetHost()->CloseBrowser(false);
  // Only one "do-close" appears in the expected events, so the repeated request starts no second
  // handshake.
  browser->GetHost()->CloseBrowser(false);  // a second request changes nothing
  ASSERT_TRUE(cef_sim::RunUntil([&] { return Closed(browser->GetIdentifier()); }));
  // Started from the application, DoClose comes first and the single WM_CLOSE that follows is
  // accepted: no refused try-close.
  const std::vector<std::string> expected = {"after-created", "do-close", "root WM_CLOSE",
                                             "try-close true", "before-close"};
  EXPECT_EQ(client_->events(), expected);
}

TEST_F(BrowserCloseTest, ClientThatClosesItselfKeepsTheWindowUntilItDestroysIt) {
  RUN_IN_FRESH_PROCESS();
  // With DoClose answering true, the engine leaves the top-level window alone: the expected events
  // hold no "root WM_CLOSE", and the test destroys root_ itself.
  client_->SetDoCloseAnswer(true);
  CefRefPtr<CefBrowser> browser = CreateChildBrowser();
  ASSERT_TRUE(browser);
  const int id = browser->GetIdentifier();
  EXPECT_FALSE(browser->GetHost()->IsReadyToBeClosed()) << "no close was asked";
  browser->GetHost()->CloseBrowser(false);
  // CloseBrowser only starts the close; DoClose runs later, so the host is not ready yet.
  EXPECT_FALSE(browser->GetHost()->IsReadyToBeClosed()) << "the page has not agreed yet";
  ASSERT_TRUE(cef_sim::RunUntil([&] { return client_->HasEvent("do-close"); }));
  EXPECT_TRUE(IsWindow(root_));
  EXPECT_FALSE(Closed(id));
  // Ready once DoClose has run, which is also when TryCloseBrowser starts answering true.
  EXPECT_TRUE(browser->GetHost()->IsReadyToBeClosed());
  EXPECT_TRUE(browser->GetHost()->TryCloseBrowser());  // agreed: the window may go
  // Destroying the parent window is what completes this browser's close and brings "before-close".
  DestroyWindow(root_);
  ASSERT_TRUE(cef_sim::RunUntil([&] { return Closed(id); }));
  const std::vector<std::string> expected = {"after-created", "do-close", "before-close"};
  EXPECT_EQ(client_->events(), expected);
}

TEST_F(BrowserCloseTest, ParentDestroyedWithoutACloseStillEndsTheBrowser) {
  RUN_IN_FRESH_PROCESS();
  CefRefPtr<CefBrowser> browser = CreateChildBrowser();
  ASSERT_TRUE(browser);
  DestroyWindow(root_);
  ASSERT_TRUE(cef_sim::RunUntil([&] { return Closed(browser->GetIdentifier()); }));
  // No close was asked, so DoClose never runs; only the creation and the final callback appear.
  EXPECT_EQ(client_->events(), (std::vector<std::string>{"after-created", "before-close"}));
}

TEST_F(BrowserCloseTest, TwoBrowsersCloseIndependently) {
  RUN_IN_FRESH_PROCESS();
  CefRefPtr<CefBrowser> first = CreateChildBrowser();
  CefRefPtr<CefBrowser> second = CreateChildBrowser();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->GetIdentifier(), second->GetIdentifier());
  EXPECT_NE(first->GetHost()->GetWindowHandle(), second->GetHost()->GetWindowHandle());
  client_->SetDoCloseAnswer(true);  // keep the shared root window
  // A forced close of the second browser only; the shared client's answer keeps root_ alive for
  // the first.
  second->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(cef_sim::RunUntil([&] { return client_->HasEvent("do-close"); }));
  // The second browser's own window is destroyed, not root_, which ends that browser alone.
  DestroyWindow(second->GetHost()->GetWindowHandle());
  ASSERT_TRUE(cef_sim::RunUntil([&] { return Closed(second->GetIdentifier()); }));
  EXPECT_TRUE(first->IsValid());
  EXPECT_EQ(cef_sim::OpenBrowserIds(), std::vector<int>{first->GetIdentifier()});
}

// The browser side of the query router, driven with the messages a page's queries produce.
class QueryHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  // "keep" is stored without an answer, leaving the query pending until OnQueryCanceled. "ping" is
  // answered "pong". Any other text returns false, so this handler does not take it.
  bool OnQuery(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int64_t query_id,
               const CefString& request, bool,
               CefRefPtr<CefMessageRouterBrowserSide::Callback> callback) override {
    if (request.ToString() == "keep") {
      kept = query_id;
      return true;
    }
    if (request.ToString() != "ping") return false;
    callback->Success("pong");
    return true;
  }
  void OnQueryCanceled(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int64_t query_id) override {
    cancelled.push_back(query_id);
  }
  // Zero until a "keep" query arrives; cancelled gathers every id handed to OnQueryCanceled, in
  // order.
  int64_t kept = 0;
  std::vector<int64_t> cancelled;
};

// Builds a message under the same name the router's answers carry, with the request id at index 1
// and the query text at index 2. The values at 0 and 3 are the same for every query here.
CefRefPtr<CefProcessMessage> Query(int request_id, const std::string& text) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("cefQueryMsg");
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetInt(0, 1);
  args->SetInt(1, request_id);
  args->SetString(2, text);
  args->SetBool(3, false);
  return message;
}

TEST_F(BrowserCloseTest, QueryRouterAnswersThroughItsHandlersAndCancelsOnClose) {
  RUN_IN_FRESH_PROCESS();
  CefRefPtr<CefBrowser> browser = CreateChildBrowser();
  ASSERT_TRUE(browser);
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  auto router = CefMessageRouterBrowserSide::Create(CefMessageRouterConfig());

  // No handler: the query fails back to the page.
  EXPECT_TRUE(router->OnProcessMessageReceived(browser, frame, PID_RENDERER, Query(1, "ping")));
  // Lives on the stack, so it is removed from the router at the end, before it goes out of scope.
  QueryHandler handler;
  EXPECT_TRUE(router->AddHandler(&handler, false));
  // Adding the same handler twice is refused.
  EXPECT_FALSE(router->AddHandler(&handler, false));
  EXPECT_TRUE(router->OnProcessMessageReceived(browser, frame, PID_RENDERER, Query(2, "ping")));
  EXPECT_TRUE(router->OnProcessMessageReceived(browser, frame, PID_RENDERER, Query(3, "keep")));
  // Query 1 failed and query 2 was answered; only the "keep" query is still pending.
  EXPECT_EQ(router->GetPendingCount(browser, nullptr), 1);
  // Not a router message: the client's own dispatch goes on.
  EXPECT_FALSE(router->OnProcessMessageReceived(browser, frame, PID_RENDERER,
                                                CefProcessMessage::Create("event")));
  // A malformed router message is taken and dropped.
  EXPECT_TRUE(router->OnProcessMessageReceived(browser, frame, PID_RENDERER,
                                               CefProcessMessage::Create("cefQueryMsg")));
  // The frame is the simulator's own. Its record holds only the router's replies: the failure for
  // 1 and "pong" for 2. The "keep" query and the two messages below sent nothing back.
  const auto answers = static_cast<cef_sim::SimFrame*>(frame.get())->sent_messages();
  ASSERT_EQ(answers.size(), 2u);
  for (const auto& answer : answers) {
    EXPECT_EQ(answer.target, PID_RENDERER);
    EXPECT_EQ(answer.message->GetName().ToString(), "cefQueryMsg");
  }
  CefRefPtr<CefListValue> failed = answers[0].message->GetArgumentList();
  // A failure carries the request id, false as its success flag, and the error code -1 in place of
  // a response string.
  EXPECT_EQ(failed->GetInt(1), 1);
  EXPECT_FALSE(failed->GetBool(2));
  EXPECT_EQ(failed->GetInt(3), -1);
  CefRefPtr<CefListValue> answered = answers[1].message->GetArgumentList();
  EXPECT_EQ(answered->GetInt(1), 2);
  EXPECT_TRUE(answered->GetBool(2));
  EXPECT_EQ(answered->GetString(3).ToString(), "pong");

  // Closing the browser cancels its pending queries, calling OnQueryCanceled once with the id the
  // handler kept, and leaves none pending anywhere.
  router->OnBeforeClose(browser);
  EXPECT_EQ(handler.cancelled, std::vector<int64_t>{handler.kept});
  EXPECT_EQ(router->GetPendingCount(nullptr, nullptr), 0);
  EXPECT_TRUE(router->RemoveHandler(&handler));
}

}  // namespace
