// Pop-ups of the default client handler through the engine: the page's window.open asks the
// root-window manager for a window, the engine makes the pop-up's browser in it, the window is
// inside the lockdown like every root window, and closing an opener closes or aborts its pop-ups.
// Each test in a process of its own (the engine starts once per process).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/default_client_handler.h"
#include "config/permissive_mode.h"
#include "hosting/native/browser_window_std_win.h"
#include "lockdown/orvel_screen_manager.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/page_actions_sim.h"
#include "platform/win/sim/win_sim.h"
#include "shell/root_window.h"
#include "shell/root_window_manager.h"
#include "startup/program_shell_delegate.h"
#include "tests/client/engine_client_fixture.h"

namespace {

constexpr char kOpener[] = "https://www.orvelcorvane.com/loader/opener.html";
constexpr char kPopup[] = "https://www.orvelcorvane.com/loader/popup.html";

std::wstring TextOf(HWND hwnd) {
  wchar_t text[64] = {};
  GetWindowTextW(hwnd, text, 64);
  return text;
}

// The program's answers, except that the open browsers (the opener alone) start to close while a
// pop-up's window is being prepared.
class OpenerClosingShellDelegate : public client::ProgramShellDelegate {
 public:
  CefRefPtr<client::RootWindow> CreateRootWindow(bool use_views, bool use_alloy_style) override {
    for (int id : cef_sim::OpenBrowserIds()) {
      if (CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(id))
        browser->GetHost()->CloseBrowser(true);
    }
    return ProgramShellDelegate::CreateRootWindow(use_views, use_alloy_style);
  }
};

class PopupTest : public orvel_test::EngineClientTest {
 protected:
  void Start() {
    cef_sim::SetSitePage(kOpener,
                         "<html><head><title>Opener</title></head><body><script>"
                         "window.open('popup.html', 'p', 'width=300,height=200');"
                         "</script></body></html>");
    cef_sim::SetSitePage(kPopup, "<html><head><title>Popup</title></head><body></body></html>");
    cef_sim::SetSitePage(orvel_test::kTrustedToolkitUrl, "<html><title>Test</title></html>");
    cef_sim::SetStartRenderers(true);
    StartEngine();
    client::InstallProgramShellDelegate();
    client::BrowserWindowStdWin::Register();  // native root windows with real browsers
    screen_ = std::make_unique<OrvelScreenManager>(GetModuleHandleW(nullptr));
  }
  void TearDown() override {
    screen_.reset();
    EngineClientTest::TearDown();
  }

  client::RootWindowManager* Manager() { return context_->GetRootWindowManager(); }

  // A browser of a default client handler (as the Views overlay browser is) on the opener page.
  int OpenDefaultHandlerBrowser() {
    return orvel_test::OpenBrowser([this](const auto& done) { return Wait(done); },
                                   new client::DefaultClientHandler(true), kOpener,
                                   orvel_test::AlloyWindow());
  }

  CefRefPtr<client::RootWindow> PopupWindowOf(int opener) {
    for (const CefRefPtr<client::RootWindow>& window : Manager()->GetRootWindows()) {
      if (window->IsPopupIdMatch(opener, -1)) return window;
    }
    return nullptr;
  }

  // The opener's pop-up window once its browser shows the pop-up's page.
  CefRefPtr<client::RootWindow> WaitForPopupWindow(int opener) {
    CefRefPtr<client::RootWindow> window;
    EXPECT_TRUE(Wait([&] {
      window = PopupWindowOf(opener);
      return window && window->GetBrowser() && window->GetWindowHandle() &&
             cef_sim::GetBrowserRecord(window->GetBrowser()->GetIdentifier())->committed_url ==
                 kPopup;
    }));
    EXPECT_TRUE(cef_sim::WaitForLoads());
    loop_.RunPending();
    return window;
  }

  // Browsers the engine made whose opener is `opener`.
  static int BrowsersOpenedBy(int opener) {
    int count = 0;
    for (int id = 1; cef_sim::GetBrowserRecord(id); ++id) {
      if (cef_sim::GetBrowserRecord(id)->opener_id == opener) ++count;
    }
    return count;
  }

  std::unique_ptr<OrvelScreenManager> screen_;
};

TEST_F(PopupTest, PopupOpensInALockedDownRootWindowThatGoesWithItsBrowser) {
  RUN_IN_FRESH_PROCESS();
  Start();
  PermissiveModeFlag()->store(false);  // the test page switched to strict mode
  const int opener = OpenDefaultHandlerBrowser();
  CefRefPtr<client::RootWindow> window = WaitForPopupWindow(opener);
  ASSERT_TRUE(window);

  // The engine made the pop-up's browser in the window the handler asked for: the window exists
  // since its browser was created, shows the pop-up's page inside it, and is locked down as every
  // root window is (strict mode: excluded from capture).
  CefRefPtr<CefBrowser> popup = window->GetBrowser();
  EXPECT_TRUE(popup->IsPopup());
  EXPECT_EQ(popup->GetHost()->GetOpenerIdentifier(), opener);
  HWND root = window->GetWindowHandle();
  EXPECT_EQ(GetAncestor(popup->GetHost()->GetWindowHandle(), GA_ROOT), root);
  EXPECT_TRUE(IsWindowVisible(root));
  EXPECT_EQ(TextOf(root), L"Popup");
  const auto info = win_sim::GetWindowInfo(root);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->topmost);
  EXPECT_EQ(info->display_affinity, WDA_MONITOR);

  // The program closes the pop-up: its browser closes first, then the window goes; the opener
  // stays.
  const int popup_id = popup->GetIdentifier();
  popup = nullptr;
  window->Close(false);
  ASSERT_TRUE(Wait([&] { return !IsWindow(root) && Manager()->GetRootWindows().empty(); }));
  EXPECT_TRUE(cef_sim::GetBrowserRecord(popup_id)->closed);
  EXPECT_EQ(cef_sim::OpenBrowserIds(), std::vector<int>{opener});
}

// Where the manager prepares no window (the engine's own pop-ups asked for with
// "use-default-popup"), the pop-up is refused: the engine's window would stand outside the lockdown.
TEST_F(PopupTest, APopupWithoutARootWindowIsRefused) {
  RUN_IN_FRESH_PROCESS();
  Start();
  context_->use_default_popup = true;
  cef_sim::ScopedLogCapture log;
  const int opener = OpenDefaultHandlerBrowser();
  ASSERT_TRUE(Wait([&] { return log.Contains("Pop-up refused: no locked-down window for it"); }));
  EXPECT_TRUE(cef_sim::WaitForLoads());
  loop_.RunPending();
  EXPECT_EQ(BrowsersOpenedBy(opener), 0);
  EXPECT_TRUE(Manager()->GetRootWindows().empty());
  EXPECT_EQ(cef_sim::OpenBrowserIds(), std::vector<int>{opener});
}

// A picture-in-picture window would be the engine's own, which nothing can lock down: refused,
// with a warning, and no window of any kind is made.
TEST_F(PopupTest, APictureInPictureWindowIsRefused) {
  RUN_IN_FRESH_PROCESS();
  Start();
  constexpr char kPictureInPicture[] = "https://www.orvelcorvane.com/loader/pip.html";
  cef_sim::SetSitePage(kPictureInPicture,
                       "<html><body><script>documentPictureInPicture.requestWindow();"
                       "</script></body></html>");
  cef_sim::ScopedLogCapture log;
  const int opener = orvel_test::OpenBrowser([this](const auto& done) { return Wait(done); },
                                             new client::DefaultClientHandler(true),
                                             kPictureInPicture, orvel_test::AlloyWindow());
  ASSERT_TRUE(Wait([&] { return log.Contains("Picture-in-picture window refused"); }));
  EXPECT_TRUE(cef_sim::WaitForLoads());
  loop_.RunPending();
  EXPECT_TRUE(cef_sim::OpenedPopups().empty());
  EXPECT_EQ(BrowsersOpenedBy(opener), 0);
  EXPECT_TRUE(Manager()->GetRootWindows().empty());
}

// Closing an opener closes its pop-up windows that exist and aborts those not made yet; the
// engine aborts a pop-up whose opener closes before it exists.
TEST_F(PopupTest, ClosingAnOpenerClosesOrAbortsItsPopups) {
  RUN_IN_FRESH_PROCESS();
  Start();
  OpenerClosingShellDelegate closing_delegate;
  struct Case {
    const char* name;
    bool client_handler;    // the opener is a window's client handler, else a default one
    bool closes_first;      // the opener closes while its pop-up's window is prepared
    const char* log_line;   // what the root-window manager did
    int popup_browsers;     // browsers made for the pop-up
  };
  const Case cases[] = {
      {"default handler, its pop-up open", false, false, "Closing popup ", 1},
      {"default handler closing before its pop-up exists", false, true, "Aborting popup ", 0},
      {"client handler with a pop-up window not made yet", true, false, "Aborting popup ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cef_sim::ScopedLogCapture log;
    int opener = 0;
    HWND popup_root = nullptr;
    if (c.client_handler) {
      // The window's handler refuses the page's pop-ups; the manager may still hold a pop-up
      // window prepared for its browser.
      opener = OpenBrowser(orvel_test::kTrustedToolkitUrl);
      CefPopupFeatures features;
      CefWindowInfo window_info;
      CefRefPtr<CefClient> client;
      CefBrowserSettings settings;
      ASSERT_TRUE(Manager()->CreateRootWindowAsPopup(false, true, false, false, opener, 7, false,
                                                     features, window_info, client, settings));
      ASSERT_TRUE(PopupWindowOf(opener));
    } else if (c.closes_first) {
      client::SetShellDelegate(&closing_delegate);
      opener = OpenDefaultHandlerBrowser();
    } else {
      opener = OpenDefaultHandlerBrowser();
      CefRefPtr<client::RootWindow> window = WaitForPopupWindow(opener);
      ASSERT_TRUE(window);
      popup_root = window->GetWindowHandle();
    }

    if (!c.closes_first) {
      CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(opener);
      ASSERT_TRUE(browser);
      browser->GetHost()->CloseBrowser(true);
    }
    ASSERT_TRUE(Wait([&] {
      return cef_sim::OpenBrowserIds().empty() && Manager()->GetRootWindows().empty();
    }));
    client::InstallProgramShellDelegate();
    EXPECT_TRUE(log.Contains(c.log_line)) << c.log_line;
    EXPECT_TRUE(log.Contains(" of browser " + std::to_string(opener)));
    EXPECT_EQ(BrowsersOpenedBy(opener), c.popup_browsers);
    if (popup_root) {
      EXPECT_FALSE(IsWindow(popup_root));
    }
  }
}

}  // namespace
