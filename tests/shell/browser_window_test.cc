// The windowed browser window with real browsers of the simulated engine: the browser is a child
// window of its root window, follows Show/Hide/SetBounds, and reports its life to the root window
// in order, releasing browser and client handler before the root window hears that it is gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/windowed_client_handler.h"
#include "hosting/native/browser_window_std_win.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "tests/client/client_test_support.h"
#include "tests/shell/root_window_fakes.h"
#include "tests/support/fresh_process.h"
#include "tests/support/win_sim_fixture.h"

namespace {

using client::BrowserWindow;
using client::BrowserWindowStdWin;

constexpr wchar_t kRootClass[] = L"TestRootWindow";

// What a root window hears from its browser window. It deletes the browser window when told that
// the browser is gone, as the native root window does.
class RecordingRootWindow : public client::BrowserWindowDelegate {
 public:
  bool UseAlloyStyle() const override { return use_alloy_style; }
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override {
    events.push_back("created " + std::to_string(browser->GetIdentifier()));
  }
  void OnBrowserWindowClosing() override { events.push_back("closing"); }
  void OnBrowserWindowDestroyed() override {
    events.push_back(std::string("destroyed") + (window->GetBrowser() ? " WITH BROWSER" : ""));
    // A report the handler makes now must not reach the window any more.
    if (handler) handler->OnTitleChange(nullptr, "late title");
    window.reset();
  }
  void OnSetAddress(const std::string& url) override { events.push_back("address " + url); }
  void OnSetTitle(const std::string& title) override { events.push_back("title " + title); }
  void OnSetFullscreen(bool) override {}
  void OnAutoResize(const CefSize&) override {}
  void OnContentsBounds(const CefRect&) override {}
  void OnSetLoadingState(bool is_loading, bool, bool) override {
    events.push_back(std::string("loading ") + (is_loading ? "1" : "0"));
  }
  void OnSetDraggableRegions(const std::vector<client::DraggableRegion>&) override {}
  bool GetRootWindowScreenRect(CefRect&) override { return false; }

  bool use_alloy_style = true;
  std::unique_ptr<BrowserWindow> window;
  CefRefPtr<client::WindowedClientHandler> handler;
  std::vector<std::string> events;
};

class BrowserWindowTest : public WinSimTest {
 protected:
  void SetUp() override {
    WinSimTest::SetUp();
    if (!orvel_test::InFreshProcessChild()) return;
    orvel_test::SetToolkitUrl(orvel_test::kTrustedToolkitUrl);
    cef_sim::SetSitePage(orvel_test::kTrustedToolkitUrl,
                         "<html><head><title>Start</title></head><body></body></html>");
    ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr));
    loop_ = std::make_unique<orvel_test::FakeMainMessageLoop>();
    context_ = std::make_unique<orvel_test::FakeMainContext>();
    root_.window = std::make_unique<BrowserWindowStdWin>(&root_, false, "");
  }
  void TearDown() override {
    if (orvel_test::InFreshProcessChild()) {
      if (root_.window) root_.window.reset();
      if (parent_ && IsWindow(parent_)) DestroyWindow(parent_);
      cef_sim::RunUntil([] { return cef_sim::OpenBrowserIds().empty(); });
      root_.handler = nullptr;
      context_.reset();
      CefShutdown();
      loop_.reset();
      cef_sim::ClearSiteMap();
    }
    WinSimTest::TearDown();
  }

  HWND MakeParent(DWORD ex_style) {
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &DefWindowProcW;
    window_class.lpszClassName = kRootClass;
    RegisterClassExW(&window_class);
    parent_ = CreateWindowExW(ex_style, kRootClass, L"root", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                              0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    return parent_;
  }

  // Creates the browser in a new parent and waits until the window holds it.
  void CreateBrowser(DWORD parent_ex_style = 0) {
    HWND parent = MakeParent(parent_ex_style);
    root_.window->CreateBrowser(parent, CefRect(0, 0, 800, 600), CefBrowserSettings(), nullptr,
                                nullptr);
    ASSERT_TRUE(cef_sim::RunUntil([&] { return root_.window->GetBrowser() != nullptr; }));
    ASSERT_TRUE(cef_sim::WaitForLoads());
    root_.handler =
        client::WindowedClientHandler::GetForClient(root_.window->GetBrowser()->GetHost()->GetClient());
  }

  cef_sim::BrowserRecord Record() {
    return *cef_sim::GetBrowserRecord(root_.window->GetBrowser()->GetIdentifier());
  }

  static RECT WindowRect(HWND window) {
    const auto info = win_sim::GetWindowInfo(window);
    return info ? info->rect : RECT{};
  }

  std::unique_ptr<orvel_test::FakeMainMessageLoop> loop_;
  std::unique_ptr<orvel_test::FakeMainContext> context_;
  RecordingRootWindow root_;
  HWND parent_ = nullptr;
};

// A window made for a page (a link opened in a new tab, a page of the system) opens on that page;
// without one, on the start address.
TEST_F(BrowserWindowTest, AWindowMadeForAPageOpensOnIt) {
  RUN_IN_FRESH_PROCESS();
  const std::string page = std::string(orvel_test::kTrustedToolkitUrl) + "reading.html";
  cef_sim::SetSitePage(page, "<html><head><title>Reading</title></head><body></body></html>");
  root_.window = std::make_unique<BrowserWindowStdWin>(&root_, false, page);
  CreateBrowser();
  EXPECT_EQ(Record().committed_url, page);
}

TEST_F(BrowserWindowTest, BrowserIsAChildOfTheRootWindowAndTakesItsActivationRule) {
  RUN_IN_FRESH_PROCESS();
  const struct {
    DWORD parent_ex_style;
    bool alloy;
    bool child_no_activate;
    cef_runtime_style_t style;
  } cases[] = {
      {0, true, false, CEF_RUNTIME_STYLE_ALLOY},
      {WS_EX_NOACTIVATE, true, true, CEF_RUNTIME_STYLE_ALLOY},
      {WS_EX_TOPMOST, false, false, CEF_RUNTIME_STYLE_CHROME},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "parent ex-style " << c.parent_ex_style);
    root_.use_alloy_style = c.alloy;
    root_.window = std::make_unique<BrowserWindowStdWin>(&root_, false, "");
    CreateBrowser(c.parent_ex_style);
    HWND child = root_.window->GetWindowHandle();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child, Record().window);
    const auto info = win_sim::GetWindowInfo(child);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->parent, parent_);
    // WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP, and shown.
    EXPECT_EQ(info->style & 0xFFFF0000u & ~static_cast<DWORD>(WS_VISIBLE), 0x46010000u);
    EXPECT_TRUE(info->visible);
    EXPECT_EQ((info->ex_style & WS_EX_NOACTIVATE) != 0, c.child_no_activate);
    EXPECT_EQ(Record().runtime_style, c.style);
    // The trusted start address of the client handler was loaded.
    EXPECT_EQ(Record().committed_url, orvel_test::kTrustedToolkitUrl);

    root_.window->GetBrowser()->GetHost()->CloseBrowser(true);
    ASSERT_TRUE(cef_sim::RunUntil([&] { return !root_.window; }));
    DestroyWindow(parent_);
    root_.events.clear();
  }
}

TEST_F(BrowserWindowTest, NothingMovesBeforeTheBrowserExistsAndHideKeepsThePlace) {
  RUN_IN_FRESH_PROCESS();
  EXPECT_EQ(root_.window->GetWindowHandle(), nullptr);
  EXPECT_EQ(root_.window->GetBrowser(), nullptr);
  root_.window->Show();
  root_.window->Hide();
  root_.window->SetBounds(1, 2, 3, 4);
  root_.window->SetFocus(true);
  EXPECT_EQ(win_sim::WindowsOfClass(L"CefBrowserWindow").size(), 0u);

  CreateBrowser();
  HWND child = root_.window->GetWindowHandle();
  root_.window->SetBounds(10, 20, 300, 200);
  const RECT placed = WindowRect(child);
  EXPECT_EQ(placed.right - placed.left, 300);
  root_.window->Hide();
  const RECT hidden = WindowRect(child);
  EXPECT_EQ(hidden.right - hidden.left, 0);
  EXPECT_EQ(hidden.bottom - hidden.top, 0);
  EXPECT_EQ(hidden.left, placed.left) << "a hidden browser keeps its place";
  EXPECT_EQ(hidden.top, placed.top);
  root_.window->SetBounds(10, 20, 300, 200);
  const RECT back = WindowRect(child);
  EXPECT_EQ(back.right - back.left, 300);
  EXPECT_EQ(back.bottom - back.top, 200);

  ShowWindow(child, SW_HIDE);
  root_.window->Show();
  EXPECT_TRUE(IsWindowVisible(child));

  root_.window->SetFocus(true);
  EXPECT_TRUE(Record().focused);
  root_.window->SetFocus(false);
  EXPECT_FALSE(Record().focused);
}

TEST_F(BrowserWindowTest, ClosedBrowserIsReleasedAndDetachedBeforeTheRootWindowHears) {
  RUN_IN_FRESH_PROCESS();
  CreateBrowser();
  const int id = root_.window->GetBrowser()->GetIdentifier();
  EXPECT_FALSE(root_.window->IsClosing());
  // The root window's close: the engine asks the top-level window to close once the browser
  // agreed; the window goes, and the browser with it.
  root_.window->GetBrowser()->GetHost()->CloseBrowser(false);
  ASSERT_TRUE(cef_sim::RunUntil([&] { return !root_.window; }));
  EXPECT_FALSE(IsWindow(parent_));
  EXPECT_TRUE(cef_sim::GetBrowserRecord(id)->closed);
  const std::vector<std::string> expected = {
      "created " + std::to_string(id), "loading 1", "address https://www.orvelcorvane.com/loader/",
      "title Start", "loading 0", "closing", "destroyed"};
  EXPECT_EQ(root_.events, expected);
}

// The root window closed with force before the engine's turn to make the browser: the engine
// makes none, and the root window hears the browser is gone instead of waiting for it for ever.
TEST_F(BrowserWindowTest, AParentGoneBeforeTheBrowserWasMadeEndsTheWindowWithoutABrowser) {
  RUN_IN_FRESH_PROCESS();
  HWND parent = MakeParent(0);
  root_.window->CreateBrowser(parent, CefRect(0, 0, 800, 600), CefBrowserSettings(), nullptr,
                              nullptr);
  DestroyWindow(parent);
  ASSERT_TRUE(cef_sim::RunUntil([&] { return !root_.window; }));
  EXPECT_EQ(root_.events, std::vector<std::string>{"destroyed"});
  EXPECT_TRUE(cef_sim::OpenBrowserIds().empty());
  EXPECT_TRUE(win_sim::WindowsOfClass(L"CefBrowserWindow").empty());
}

}  // namespace
