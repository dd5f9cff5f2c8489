// The student Ctrl-clicks a link in the test while another program (the system's End task) closes
// the test's window, a few milliseconds apart in either order: whatever the order, the test's page
// is asked, the link window keeps the form of a window beside the test's and closes through its
// page, and the program ends with 0, nothing of it left and the desktop given back.
// Through the whole program (RunMain with renderer children) on two monitors, with native and Views
// windows, the standard and the multi-threaded loop.
//
// Which comes first is made certain, not left to timing: the close and the link come at set points
// of the steps, and where the link window is still being made when the test's window goes, its
// making is held (a root window of the test's own kind wraps the program's) until the program asks
// it to close.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "hosting/views/root_window_views.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_request_handler.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "shell/root_window_manager.h"
#include "shell/root_window_win.h"
#include "tests/support/entry_point.h"
#include "tests/support/fresh_process.h"
#include "tests/support/lockdown_expectations.h"
#include "tests/support/other_program.h"
#include "tests/support/run_main_site.h"

namespace {

constexpr char kLoader[] = "https://www.orvelcorvane.com/loader/";
constexpr char kPlain[] = "https://www.orvelcorvane.com/loader/plain.html";
constexpr char kReading[] = "https://www.orvelcorvane.com/loader/reading.html";

// The testing application: strict mode, a page of its own, and a link to the reading text.
constexpr char kApplicationPage[] = R"(<html><head><title>Test</title></head><body>
<a id="reading" href="reading.html">Reading</a>
<a id="plain" href="plain.html">Plain</a>
<button id="strict">Strict</button>
<script>
  function send(event, payload) { ORVEL_native.emit({event: event, payload: JSON.stringify(payload)}); }
  document.getElementById('strict').onclick = function () { send('mode', {permissive: false}); };
</script></body></html>)";
constexpr char kReadingPage[] = "<html><head><title>Reading</title></head><body><p>Text</p></body></html>";

// The order of the link and the close of the test's window.
enum class Order {
  kLinkBeingMade,  // the link is clicked; its window is still being made when the close comes
  kLinkShown,      // the link window shows its page, then the test's window is closed
  kCloseFirst,     // the test's page is asked to close; then the link's request reaches the
                   // program (clicked just before), whose window is still being made when the
                   // test's window has gone
};

struct Case {
  const char* name;
  const wchar_t* switches;
  Order order;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Set by the root windows the program makes (its threads); read by the test's threads.
std::atomic<int> g_windows_made{0};
std::atomic<bool> g_link_made{false};
std::mutex g_link_styles_lock;
std::vector<LONG_PTR> g_link_styles;  // the link window's style once its browser exists
bool g_hold_link = false;             // set before the program runs

// The program's own root window of kind `Window` for a link: it records the form the link window
// shows, and with `g_hold_link` its making (Init) waits until the program asks it to close, which
// it does only once the test's window has gone.
template <class Window>
class LinkWindow : public Window {
 public:
  explicit LinkWindow(bool use_alloy_style) : Window(use_alloy_style) {}

  void Init(client::RootWindowDelegate* delegate, client::RootWindowConfigPtr config,
            const CefBrowserSettings& settings) override {
    g_link_made = true;
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (g_hold_link) {
        held_.emplace(HeldInit{delegate, std::move(config), settings});
        return;
      }
    }
    Window::Init(delegate, std::move(config), settings);
  }
  void Close(bool force) override {
    Window::Close(force);
    std::optional<HeldInit> held;
    {
      std::lock_guard<std::mutex> lock(lock_);
      held.swap(held_);
    }
    if (held) Window::Init(held->delegate, std::move(held->config), held->settings);
  }
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override {
    Window::OnBrowserCreated(browser);
    const HWND window = this->GetWindowHandle();  // gone already when the close came first
    if (!window) return;
    std::lock_guard<std::mutex> lock(g_link_styles_lock);
    // A Views window shows itself once its browser view is in place, after this.
    g_link_styles.push_back(GetWindowLongPtrW(window, GWL_STYLE) & ~LONG_PTR{WS_VISIBLE});
  }

 private:
  struct HeldInit {
    client::RootWindowDelegate* delegate;
    client::RootWindowConfigPtr config;
    CefBrowserSettings settings;
  };
  std::mutex lock_;
  std::optional<HeldInit> held_;
};

// The program's kinds of root window; every one after the first (the test's) is a link window.
CefRefPtr<client::RootWindow> MakeRootWindow(bool use_views, bool use_alloy_style) {
  const bool first = g_windows_made++ == 0;
  if (use_views) {
    if (first) return new client::RootWindowViews(use_alloy_style);
    return new LinkWindow<client::RootWindowViews>(use_alloy_style);
  }
  if (first) return new client::RootWindowWin(use_alloy_style);
  return new LinkWindow<client::RootWindowWin>(use_alloy_style);
}

// The program has ended: the task bar, hidden while the test runs in single-window mode, shows
// again only once the main loop is over. Any thread.
bool ProgramEnded() {
  const auto taskbar = win_sim::GetWindowInfo(win_sim::TaskBar());
  return taskbar && taskbar->visible;
}

class LinkAndCloseTest : public orvel_test::RunMainSiteTest,
                         public testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    if (!orvel_test::InFreshProcessChild()) return;
    SetUpSite(kLoader);
    cef_sim::SetSitePage(kLoader, kApplicationPage);
    cef_sim::SetSitePage(kPlain, kApplicationPage);
    cef_sim::SetSitePage(kReading, kReadingPage);
    SetMonitors(2);
    g_hold_link = GetParam().order != Order::kLinkShown;
    client::SetRootWindowFactoryForTesting(&MakeRootWindow);
  }
  void TearDown() override {
    other_program_.Join();
    if (orvel_test::InFreshProcessChild()) client::SetRootWindowFactoryForTesting(nullptr);
    RunMainSiteTest::TearDown();
  }

  // Another program closes the test's window (posted, as the End task may) and waits for the
  // program to end; a failure there closes its windows by force.
  void CloseFromAnotherProgram(HWND main, bool wait_for_link) {
    other_program_.Start([main, wait_for_link] {
      if (wait_for_link) {
        ASSERT_TRUE(orvel_test::WaitUntil([] { return g_link_made.load(); }))
            << "the link window was never made";
      }
      PostMessageW(main, WM_CLOSE, 0, 0);
      EXPECT_TRUE(orvel_test::WaitUntil(&ProgramEnded)) << "the program did not end";
    });
  }

  orvel_test::OtherProgram other_program_;
};

TEST_P(LinkAndCloseTest, TheProgramEndsThroughThePagesAndGivesTheDesktopBack) {
  RUN_IN_FRESH_PROCESS();
  const Case& c = GetParam();
  SetSwitches(c.switches);
  int main_browser = 0;
  HWND main = nullptr;
  CefRefPtr<CefBrowser> browser;  // read once the program has ended
  std::vector<Step> steps = {
      OnPage(kLoader,
             [&](int browser_id) {
               main_browser = browser_id;
               browser = CefBrowserHost::GetBrowserByIdentifier(browser_id);
               EXPECT_TRUE(cef_sim::FireClick(browser_id, "strict"));
               EXPECT_TRUE(cef_sim::FireClick(browser_id, "plain"));
             }),
      // Strict and single-window: the link and the close, in the case's order.
      OnPage(kPlain,
             [&](int browser_id) {
               main = orvel_test::Manager()->GetMainRootWindow()->GetWindowHandle();
               orvel_test::ExpectEveryRootWindowLockedDown(true);
               switch (c.order) {
                 case Order::kLinkBeingMade:
                   EXPECT_TRUE(cef_sim::FireClick(browser_id, "reading", EVENTFLAG_CONTROL_DOWN));
                   CloseFromAnotherProgram(main, true);
                   break;
                 case Order::kLinkShown:
                   EXPECT_TRUE(cef_sim::FireClick(browser_id, "reading", EVENTFLAG_CONTROL_DOWN));
                   break;
                 case Order::kCloseFirst:
                   // Sent, as the End task does: the page has been asked when it returns, and
                   // its answer comes in a later turn of this thread. Then the engine hands the
                   // program the link's request, as for a click just before.
                   SendMessageW(main, WM_CLOSE, 0, 0);
                   browser->GetHost()->GetClient()->GetRequestHandler()->OnOpenURLFromTab(
                       browser, browser->GetMainFrame(), kReading, CEF_WOD_NEW_BACKGROUND_TAB,
                       true);
                   other_program_.Start([] {
                     EXPECT_TRUE(orvel_test::WaitUntil(&ProgramEnded))
                         << "the program did not end";
                   });
                   break;
               }
             }),
  };
  if (c.order == Order::kLinkShown) {
    steps.push_back([&](const cef_sim::RendererPageReport& page) {
      if (page.url != kReading) return false;
      EXPECT_NE(page.browser_id, main_browser);
      CloseFromAnotherProgram(main, false);
      return true;
    });
  }
  RunSteps(steps);

  ASSERT_TRUE(browser);
  const std::vector<bool> close_requests =
      static_cast<cef_sim::SimBrowser*>(browser.get())->close_requests();
  ASSERT_FALSE(close_requests.empty());
  EXPECT_FALSE(close_requests.front()) << "the test's page was not asked";
  EXPECT_TRUE(g_link_made) << "the link window was never made";
  {
    std::lock_guard<std::mutex> lock(g_link_styles_lock);
    for (LONG_PTR style : g_link_styles) {
      EXPECT_EQ(style, orvel_test::kSecondWindowStyle & ~LONG_PTR{WS_VISIBLE})
          << "the link window took another form";
    }
  }
  orvel_test::ExpectDesktopGivenBack();
  orvel_test::ExpectNoWindowOfTheProgram();
}

constexpr wchar_t kNative[] = L"";
constexpr wchar_t kNativeMultiThreaded[] = L"--multi-threaded-message-loop";
constexpr wchar_t kViews[] = L"--use-views";
constexpr wchar_t kViewsMultiThreaded[] = L"--use-views --multi-threaded-message-loop";

INSTANTIATE_TEST_SUITE_P(
    Orders, LinkAndCloseTest,
    testing::Values(
        Case{"NativeLinkBeingMade", kNative, Order::kLinkBeingMade},
        Case{"NativeLinkShown", kNative, Order::kLinkShown},
        Case{"NativeCloseFirst", kNative, Order::kCloseFirst},
        Case{"NativeMultiThreadedLinkBeingMade", kNativeMultiThreaded, Order::kLinkBeingMade},
        Case{"NativeMultiThreadedLinkShown", kNativeMultiThreaded, Order::kLinkShown},
        Case{"NativeMultiThreadedCloseFirst", kNativeMultiThreaded, Order::kCloseFirst},
        Case{"ViewsLinkBeingMade", kViews, Order::kLinkBeingMade},
        Case{"ViewsLinkShown", kViews, Order::kLinkShown},
        Case{"ViewsCloseFirst", kViews, Order::kCloseFirst},
        Case{"ViewsMultiThreadedLinkBeingMade", kViewsMultiThreaded, Order::kLinkBeingMade},
        Case{"ViewsMultiThreadedLinkShown", kViewsMultiThreaded, Order::kLinkShown},
        Case{"ViewsMultiThreadedCloseFirst", kViewsMultiThreaded, Order::kCloseFirst}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
