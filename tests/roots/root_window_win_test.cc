// The native root window on the simulated desktop: where and how it is created, the system keys
// it swallows, the commands it accepts, and its two-halved close.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hosting/views/image_cache.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "shell/browser_window.h"
#include "shell/root_window_win.h"
#include "tests/roots/root_window_fakes.h"

namespace {

using client::RootWindow;
using client::RootWindowConfig;
using client::RootWindowConfigPtr;
using client::RootWindowWin;

// Records what the window reports to its owner.
class RecordingDelegate : public client::RootWindowDelegate {
 public:
  // Every request-context and image-cache query gets nothing back, so the root window runs without
  // a request context or image cache.
  void GetRequestContext(client::RequestContextCallback) override {}
  CefRefPtr<CefRequestContext> GetRequestContext() override { return nullptr; }
  CefRefPtr<client::ImageCache> GetImageCache() override { return nullptr; }
  // Test ids are kept in arrival order, so a test can compare the whole sequence the window sent.
  void OnTest(RootWindow*, int test_id) override { tests.push_back(test_id); }
  void OnExit(RootWindow*) override { ++exits; }
  void OnRootWindowDestroyed(RootWindow*) override { ++destroyed; }
  void OnRootWindowActivated(RootWindow*) override { ++activated; }

  // The fields start at zero or empty and are never reset by the fixture; each test reads them
  // from a fresh fixture, or clears them itself between cases.
  std::vector<int> tests;
  int exits = 0;
  int destroyed = 0;
  int activated = 0;
};

// A browser window whose browser the test makes and closes.
class FakeBrowserWindow : public client::BrowserWindow {
 public:
  explicit FakeBrowserWindow(client::BrowserWindowDelegate* delegate) : delegate(delegate) {}
  // Only records where and how big the browser was asked to be; no browser is made, so GetBrowser
  // stays null until a test assigns `browser`.
  void CreateBrowser(HWND parent, const CefRect& rect, const CefBrowserSettings&,
                     CefRefPtr<CefDictionaryValue>, CefRefPtr<CefRequestContext>) override {
    created_in = parent;
    created_rect = rect;
  }
  void GetPopupConfig(HWND, CefWindowInfo&, CefRefPtr<CefClient>&, CefBrowserSettings&) override {}
  void ShowPopup(HWND, int, int, size_t, size_t) override {}
  void Show() override {}
  void Hide() override {}
  void SetBounds(int, int, size_t, size_t) override {}
  void SetFocus(bool) override {}
  HWND GetWindowHandle() const override { return nullptr; }
  // Returns whatever the test placed in `browser`, which makes the root window's close path either
  // wait for a browser or destroy at once.
  CefRefPtr<CefBrowser> GetBrowser() const override { return browser.get(); }
  bool IsClosing() const override { return closing; }

  client::BrowserWindowDelegate* delegate;
  CefRefPtr<cef_sim::SimBrowser> browser;
  bool closing = false;
  HWND created_in = nullptr;
  CefRect created_rect;
};

// Points into a window owned by the root window that made it, so it is only valid while that root
// window keeps it; SetUp clears it for each test.
FakeBrowserWindow* g_last_browser_window = nullptr;

// Installed through SetBrowserWindowFactory; it remembers the window before handing ownership to
// the caller, so the test can still reach the fake afterwards.
std::unique_ptr<client::BrowserWindow> MakeFakeBrowserWindow(client::BrowserWindowDelegate* delegate,
                                                             bool, const std::string&) {
  auto window = std::make_unique<FakeBrowserWindow>(delegate);
  g_last_browser_window = window.get();
  return window;
}

class RootWindowWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win_sim::Reset();
    // The window's class name and title are read from these two string resources; the first test
    // expects exactly these strings on the created window.
    win_sim::AddStringResource(GetModuleHandleW(L"OrvelCorvane.dll"), 101, L"ORVELCORVANE");
    win_sim::AddStringResource(GetModuleHandleW(L"OrvelCorvane.dll"), 103, L"orvelcorvane");
    threads_ = std::make_unique<cef_sim::ScopedEngineThreads>();
    loop_ = std::make_unique<orvel_test::FakeMainMessageLoop>();
    g_last_browser_window = nullptr;
  }
  void TearDown() override {
    // Removing the factory first keeps a fake installed by one test from reaching windows made by
    // a later one.
    client::SetBrowserWindowFactory(nullptr);
    for (auto& window : windows_) {
      // Root windows still alive are destroyed here; RunUntilIdle then drains their posted work
      // before the loop and engine threads go away.
      if (window->GetWindowHandle()) DestroyWindow(window->GetWindowHandle());
    }
    windows_.clear();
    cef_sim::RunUntilIdle();
    loop_.reset();
    threads_.reset();
    win_sim::Reset();
  }

  CefRefPtr<RootWindowWin> Make(bool always_on_top, bool with_controls = false,
                                CefRect bounds = CefRect()) {
    // Each window is kept in windows_, so TearDown can destroy any native window a test left open.
    CefRefPtr<RootWindowWin> window(new RootWindowWin(true));
    RootWindowConfigPtr config(new RootWindowConfig(CefCommandLine::CreateCommandLine()));
    config->always_on_top = always_on_top;
    config->with_controls = with_controls;
    config->bounds = bounds;
    window->Init(&delegate_, std::move(config), CefBrowserSettings());
    // Creation finishes on posted tasks; running until idle makes the native window exist by the
    // time Make returns.
    cef_sim::RunUntilIdle();
    windows_.push_back(window);
    return window;
  }

  RecordingDelegate delegate_;
  std::unique_ptr<cef_sim::ScopedEngineThreads> threads_;
  std::unique_ptr<orvel_test::FakeMainMessageLoop> loop_;
  std::vector<CefRefPtr<RootWindowWin>> windows_;
};

// An empty CefRect means no configured bounds; on the simulated desktop the work area runs from
// (0,0) to (1920,1040).
TEST_F(RootWindowWinTest, WithoutBoundsTheWindowCoversThePrimaryWorkArea) {
  const struct {
    bool always_on_top;
    bool topmost;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& c : cases) {
    CefRefPtr<RootWindowWin> window = Make(c.always_on_top);
    ASSERT_TRUE(window->GetWindowHandle());
    const auto info = win_sim::GetWindowInfo(window->GetWindowHandle());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->class_name, L"ORVELCORVANE");
    EXPECT_EQ(info->title, L"orvelcorvane");
    EXPECT_EQ(info->rect.left, 0);
    EXPECT_EQ(info->rect.top, 0);
    EXPECT_EQ(info->rect.right, 1920);
    EXPECT_EQ(info->rect.bottom, 1040);
    EXPECT_EQ(info->style & 0x02CF0000u, 0x02CF0000u);  // overlapped, clipping its children
    EXPECT_EQ(info->style & (WS_MAXIMIZE | WS_MINIMIZE), 0u);
    // Only always_on_top decides topmost: true gives a topmost window, false does not.
    EXPECT_EQ(info->topmost, c.topmost);
    EXPECT_EQ((info->ex_style & WS_EX_TOPMOST) != 0, c.topmost);
    EXPECT_TRUE(info->visible);
    EXPECT_EQ(info->show_command, SW_SHOWNORMAL);
    EXPECT_TRUE(window->IsWindowCreated());
  }
}

TEST_F(RootWindowWinTest, ConfiguredBoundsAreUsedUnchanged) {
  // Bounds are x, y, width, height: right is 100 + 800 = 900 and bottom is 50 + 600 = 650.
  CefRefPtr<RootWindowWin> window = Make(true, false, CefRect(100, 50, 800, 600));
  const auto info = win_sim::GetWindowInfo(window->GetWindowHandle());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->rect.left, 100);
  EXPECT_EQ(info->rect.top, 50);
  EXPECT_EQ(info->rect.right, 900);
  EXPECT_EQ(info->rect.bottom, 650);
}

TEST_F(RootWindowWinTest, AltSpaceAndTheKeyboardMenuNeverReachTheDefaultProcedure) {
  CefRefPtr<RootWindowWin> window = Make(true);
  HWND hwnd = window->GetWindowHandle();
  // Three kinds of system message are listed, each with a case that must be blocked and one that
  // must pass through to DefWindowProc.
  const struct {
    UINT message;
    WPARAM wparam;
    bool swallowed;
    const char* log;
  } cases[] = {
      {WM_SYSKEYDOWN, VK_SPACE, true, "RootWndProc: Blocking WM_SYSKEYDOWN Alt-Space"},
      {WM_SYSCHAR, 0x20, true, "RootWndProc: Blocking WM_SYSCHAR Alt-Space"},
      {WM_SYSCOMMAND, SC_KEYMENU, true, "RootWndProc: Blocking SC_KEYMENU"},
      {WM_SYSCOMMAND, SC_KEYMENU | 0x0F, true, "RootWndProc: Blocking SC_KEYMENU"},
      {WM_SYSCOMMAND, SC_KEYMENU | 0x01, true, "RootWndProc: Blocking SC_KEYMENU"},
      {WM_SYSKEYDOWN, VK_F4, false, nullptr},
      {WM_SYSCHAR, 'a', false, nullptr},
      {WM_SYSCOMMAND, SC_MOVE, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.message << " " << c.wparam);
    // Log capture and the message log are fresh for each case, so a match can only come from this
    // case's message.
    cef_sim::ScopedLogCapture log;
    win_sim::ClearMessageLog();
    // Both blocked and passed messages return 0 here, so only the DefWindowProc record tells them
    // apart.
    EXPECT_EQ(SendMessageW(hwnd, c.message, c.wparam, 0), 0);
    bool reached_default = false;
    for (const auto& call : win_sim::DefWindowProcCalls()) {
      if (call.hwnd == hwnd && call.message == c.message) reached_default = true;
    }
    EXPECT_EQ(reached_default, !c.swallowed);
    if (c.log) {
      EXPECT_TRUE(log.Contains(c.log, cef_logging::LOGGING_INFO));
    }
  }
}

TEST_F(RootWindowWinTest, TestAndExitCommandsNeedAWindowWithControls) {
  const struct {
    bool with_controls;
    std::vector<int> tests;
    int exits;
  } cases[] = {{false, {}, 0}, {true, {32700, 32718}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.with_controls);
    delegate_.tests.clear();
    delegate_.exits = 0;
    CefRefPtr<RootWindowWin> window = Make(true, c.with_controls);
    HWND hwnd = window->GetWindowHandle();
    for (WPARAM id : {32700, 32718, 105}) SendMessageW(hwnd, WM_COMMAND, id, 0);
    SendMessageW(hwnd, WM_COMMAND, 32719, 0);  // not a test command
    EXPECT_EQ(delegate_.tests, c.tests);
    EXPECT_EQ(delegate_.exits, c.exits);
  }
}

TEST_F(RootWindowWinTest, AForeignFindMessageIsIgnoredAndLogged) {
  CefRefPtr<RootWindowWin> window = Make(true);
  // Uses the registered message of the common find dialog, with a FINDREPLACEW the window never
  // handed out.
  const UINT find_message = RegisterWindowMessageW(L"commdlg_FindReplace");
  FINDREPLACEW forged = {};
  forged.Flags = FR_FINDNEXT;
  cef_sim::ScopedLogCapture log;
  // The window answers 0 and logs an error instead of acting on the forged structure.
  EXPECT_EQ(SendMessageW(window->GetWindowHandle(), find_message, 0,
                         reinterpret_cast<LPARAM>(&forged)),
            0);
  EXPECT_TRUE(log.Contains("does not carry this window's find state", cef_logging::LOGGING_ERROR));
  EXPECT_TRUE(window->GetWindowHandle());  // the program goes on
}

TEST_F(RootWindowWinTest, WithoutABrowserCloseDestroysTheWindowAndReportsOnce) {
  CefRefPtr<RootWindowWin> window = Make(true);
  HWND hwnd = window->GetWindowHandle();
  // With no factory installed there is no browser to wait for, so one WM_CLOSE destroys the
  // window, clears its handle and reports destruction exactly once.
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(window->GetWindowHandle(), nullptr);
  EXPECT_EQ(delegate_.destroyed, 1);
}

TEST_F(RootWindowWinTest, FirstCloseWaitsForTheBrowserAndTheSecondHalfReports) {
  client::SetBrowserWindowFactory(&MakeFakeBrowserWindow);
  CefRefPtr<RootWindowWin> window = Make(true);
  HWND hwnd = window->GetWindowHandle();
  ASSERT_TRUE(g_last_browser_window);
  // The browser is asked to fill the whole client area: the rect is (0, 0, client width, client
  // height).
  EXPECT_EQ(g_last_browser_window->created_in, hwnd);  // the browser is made in the client area
  RECT client = {};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(g_last_browser_window->created_rect, CefRect(0, 0, client.right, client.bottom));
  // Giving the fake a browser makes the root window's close go through that browser first.
  g_last_browser_window->browser = cef_sim::SimBrowser::Create(7);

  // The first WM_CLOSE asks the browser to close and keeps the window.
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(hwnd));
  // One close request, not forced, is what the first WM_CLOSE sends.
  EXPECT_EQ(g_last_browser_window->browser->close_requests(), std::vector<bool>{false});
  EXPECT_EQ(delegate_.destroyed, 0);

  // The browser goes first: the window follows and the second half reports.
  g_last_browser_window->browser->Close();
  g_last_browser_window->browser = nullptr;
  window->OnBrowserWindowDestroyed();
  // Hearing that the browser window is gone only posts the forced close; nothing is reported until
  // that task runs.
  EXPECT_EQ(delegate_.destroyed, 0);
  cef_sim::RunUntilIdle();  // the posted forced close
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(delegate_.destroyed, 1);
}

TEST_F(RootWindowWinTest, NativeWindowGoingFirstReportsWhenTheBrowserHasClosed) {
  client::SetBrowserWindowFactory(&MakeFakeBrowserWindow);
  CefRefPtr<RootWindowWin> window = Make(true);
  HWND hwnd = window->GetWindowHandle();
  // A forced close destroys the native window at once, but the delegate hears of it only after the
  // browser side also reports it is gone.
  window->Close(true);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(delegate_.destroyed, 0);
  window->OnBrowserWindowDestroyed();
  EXPECT_EQ(delegate_.destroyed, 1);
}

}  // namespace
