// The program started with "use-views" through its entry point, each test in a process of its
// own: the main window is a Views window on the simulated desktop, the lockdown holds on it, on
// link windows and on the overlay browser's pop-out window through every change of mode, pop-ups
// and picture-in-picture windows stay refused, a page's icon outside the allowed addresses is never
// fetched, the default images are loaded once and shared, and closing the last window ends the
// program. With "hide-frame" too, the window floats its overlay
// controls over the browser.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "config/orvel_configuration.h"
#include "hosting/views/views_menu_bar.h"
#include "lockdown/orvel_cefclient_proxy.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/image_sim.h"
#include "platform/cef/sim/page_actions_sim.h"
#include "platform/cef/sim/site_map.h"
#include "platform/cef/sim/views_sim.h"
#include "platform/cef/views/cef_browser_view.h"
#include "platform/cef/views/cef_label_button.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/sim/system_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/windows.h"
#include "shell/image_cache.h"
#include "shell/main_context.h"
#include "shell/root_window_manager.h"
#include "startup/cefclient_win.h"
#include "config/permissive_mode.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/network_log.h"
#include "tests/hosting/views/views_test_support.h"
#include "tests/support/entry_point.h"
#include "tests/support/lockdown_expectations.h"
#include "tests/support/run_main_site.h"

namespace {

using orvel_test::Manager;
using orvel_test::OnUi;
using orvel_test::WaitOnUi;

using orvel_test::views::kBackButtonId;
using orvel_test::views::kBrowserViewId;
using orvel_test::views::kMenuButtonId;
using orvel_test::views::kUrlBarId;

// The Views windows whose browser exists.
std::vector<HWND> ViewsWindowsWithBrowsers() {
  std::vector<HWND> windows;
  for (HWND hwnd : cef_sim::ViewsWindowHandles()) {
    CefRefPtr<CefWindow> window = cef_sim::ViewsWindowForHandle(hwnd);
    CefRefPtr<CefView> view = window ? window->GetViewForID(kBrowserViewId) : nullptr;
    if (view && view->AsBrowserView() && view->AsBrowserView()->GetBrowser())
      windows.push_back(hwnd);
  }
  return windows;
}

class ViewsRunMainTest : public orvel_test::EntryPointTest {
 protected:
  using EntryPointTest::RunProgram;
  int RunProgram(const std::wstring& switches, const std::function<void()>& driver) {
    SetSwitches(switches);
    return RunProgram(driver);
  }

  void SetUp() override {
    EntryPointTest::SetUp();
    if (!orvel_test::InFreshProcessChild()) return;
    orvel_test::views::AddProgramPictures();
    cef_sim::ClearSiteMap();
  }

  // Runs the program with the switches; once its one Views window has a browser, `driver` works
  // with that window from another thread and ends the program. The driver ran to its end, and the
  // program ended with 0.
  void RunWithMainWindow(const std::wstring& switches, const std::function<void(HWND)>& driver) {
    std::atomic<bool> ran{false};
    SetSwitches(switches);
    const int exit_code = RunProgram([&] {
      ASSERT_TRUE(WaitOnUi([] { return ViewsWindowsWithBrowsers().size() == 1; }));
      driver(OnUi([] { return ViewsWindowsWithBrowsers().front(); }));
      ran = true;
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(exit_code, 0);
  }
};

TEST_F(ViewsRunMainTest, MainWindowIsATopMostViewsWindowWithTheBrowserAloneAndClosingItEnds) {
  RUN_IN_FRESH_PROCESS();
  RunWithMainWindow(L"--use-views", [&](HWND hwnd) {

    OnUi([&] {
      CefRefPtr<CefWindow> window = cef_sim::ViewsWindowForHandle(hwnd);
      // The browser alone: no tool bar, no address field, no menu button, no overlays.
      EXPECT_EQ(window->GetChildViewCount(), 1u);
      EXPECT_TRUE(window->GetViewForID(kBrowserViewId)->AsBrowserView());
      EXPECT_FALSE(window->GetViewForID(kBackButtonId));
      EXPECT_FALSE(window->GetViewForID(kUrlBarId));
      EXPECT_FALSE(window->GetViewForID(kMenuButtonId));
      EXPECT_TRUE(cef_sim::OverlaysOf(hwnd).empty());
      EXPECT_FALSE(cef_sim::OpenMenuOf(hwnd));

      // Shown, top-most, centred at 800 by 600, with the browser's window inside.
      const auto info = win_sim::GetWindowInfo(hwnd);
      ASSERT_TRUE(info);
      EXPECT_TRUE(info->visible);
      EXPECT_TRUE(info->topmost);
      EXPECT_EQ(info->rect.right - info->rect.left, 800);
      EXPECT_EQ(info->rect.bottom - info->rect.top, 600);
      CefRefPtr<CefBrowser> browser =
          window->GetViewForID(kBrowserViewId)->AsBrowserView()->GetBrowser();
      EXPECT_EQ(GetAncestor(browser->GetHost()->GetWindowHandle(), GA_ROOT), hwnd);
      EXPECT_EQ(browser->GetHost()->GetRuntimeStyle(), CEF_RUNTIME_STYLE_ALLOY);

      // The lockdown finds the Views window as the main window's handle.
      CefRefPtr<client::RootWindow> root = Manager()->GetActiveRootWindow();
      ASSERT_TRUE(root);
      EXPECT_TRUE(root->IsViewsHosted());
      EXPECT_EQ(root->GetWindowHandle(), hwnd);
    });

    // Strict mode excludes the window from screen capture.
    EXPECT_TRUE(OnUi([] { return g_clientProxy->SetCaptureAffinity(true); }));
    OnUi([&] {
      const auto info = win_sim::GetWindowInfo(hwnd);
      ASSERT_TRUE(info);
      EXPECT_EQ(info->display_affinity, static_cast<DWORD>(WDA_MONITOR));
    });
    OnUi([&] { SendMessageW(hwnd, WM_CLOSE, 0, 0); });
  });
  EXPECT_TRUE(win_sim::WindowsOfClass(L"CefViewsWindow").empty());
}

TEST_F(ViewsRunMainTest, LinkWindowsAreViewsWindowsSharingImagesLoadedOnceAndPopUpsStayRefused) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::SetSitePage(
      "https://exam.example/links",
      "<html><body><a id=\"plain\" href=\"/other\">y</a>"
      "<button id=\"popup\">p</button><script>document.getElementById('popup').onclick ="
      " function () { window.open('/other', 'quiz', 'width=300,height=200'); };</script>"
      "</body></html>");
  cef_sim::SetSitePage("https://exam.example/other", "<html><body>Other</body></html>");
  // The page's own script and the user's clicks run in a renderer: this executable started again.
  cef_sim::SetStartRenderers(true);
  RunWithMainWindow(L"--use-views", [&](HWND main_window) {
    const int main_id = OnUi([&] {
      OrvelConfiguration::Instance().SetValidUrlPrefixes({"https://exam.example/"});
      CefRefPtr<CefBrowser> browser = cef_sim::ViewsWindowForHandle(main_window)
                                          ->GetViewForID(kBrowserViewId)
                                          ->AsBrowserView()
                                          ->GetBrowser();
      return browser->GetIdentifier();
    });
    // The start page's load (and the error page after it) ends before ours begins.
    ASSERT_TRUE(cef_sim::WaitForLoads());
    OnUi([&] {
      CefBrowserHost::GetBrowserByIdentifier(main_id)->GetMainFrame()->LoadURL(
          "https://exam.example/links");
    });
    ASSERT_TRUE(cef_sim::WaitForLoads());
    ASSERT_EQ(cef_sim::GetBrowserRecord(main_id)->committed_url, "https://exam.example/links");

    // A page's pop-up opens no window.
    EXPECT_TRUE(cef_sim::FireClick(main_id, "popup"));
    // A link opened in a new tab opens a second Views window.
    EXPECT_TRUE(cef_sim::FireClick(main_id, "plain", EVENTFLAG_CONTROL_DOWN));
    ASSERT_TRUE(WaitOnUi([] { return ViewsWindowsWithBrowsers().size() == 2; }));

    OnUi([&] {
      EXPECT_TRUE(cef_sim::OpenedPopups().empty());
      const std::vector<HWND> windows = ViewsWindowsWithBrowsers();
      CefRefPtr<client::ImageCache> cache = Manager()->GetImageCache();
      CefRefPtr<CefImage> window_icon = cache->GetCachedImage("window_icon");
      CefRefPtr<CefImage> menu_icon = cache->GetCachedImage("menu_icon");
      ASSERT_TRUE(window_icon);
      ASSERT_TRUE(menu_icon);
      // Both scales of each picture.
      const auto reps = cef_sim::ImageRepresentations(window_icon);
      ASSERT_EQ(reps.size(), 2u);
      EXPECT_EQ(reps[0].scale_factor, 1.0f);
      EXPECT_EQ(reps[1].scale_factor, 2.0f);
      EXPECT_EQ(reps[1].pixel_width, 32u);
      for (HWND hwnd : windows) {
        CefRefPtr<CefWindow> window = cef_sim::ViewsWindowForHandle(hwnd);
        // Each window shows the one shared picture while its page loads.
        EXPECT_EQ(window->GetWindowIcon().get(), window_icon.get());
        EXPECT_EQ(window->GetChildViewCount(), 1u) << "link windows inherit no controls";
      }
    });
    // Closing every window ends the program.
    OnUi([] { Manager()->CloseAllWindows(false); });
  });
}

TEST_F(ViewsRunMainTest, FramelessMainWindowFloatsItsControlsAndItsMenuEndsTheProgram) {
  RUN_IN_FRESH_PROCESS();
  RunWithMainWindow(L"--use-views --hide-frame", [&](HWND hwnd) {
    OnUi([&] {
      const auto info = win_sim::GetWindowInfo(hwnd);
      ASSERT_TRUE(info);
      EXPECT_EQ(info->style & WS_CAPTION, 0u) << "frameless";
      EXPECT_TRUE(info->topmost);

      // Window buttons top-right, the menu button top-left, the address field between them.
      const auto overlays = cef_sim::OverlaysOf(hwnd);
      ASSERT_EQ(overlays.size(), 3u);
      EXPECT_EQ(overlays[0]->GetDockingMode(), CEF_DOCKING_MODE_TOP_RIGHT);
      EXPECT_EQ(overlays[1]->GetDockingMode(), CEF_DOCKING_MODE_TOP_LEFT);
      EXPECT_EQ(overlays[2]->GetDockingMode(), CEF_DOCKING_MODE_CUSTOM);
      CefRefPtr<CefPanel> buttons = overlays[0]->GetContentsView()->AsPanel();
      ASSERT_TRUE(buttons);
      ASSERT_EQ(buttons->GetChildViewCount(), 3u);
      const char* labels[] = {"-", "o", "X"};
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons->GetChildViewAt(i)->AsButton()->AsLabelButton()->GetText().ToString(),
                  labels[i]);
      }
      EXPECT_EQ(overlays[1]->GetContentsView()->GetID(), kMenuButtonId);
      EXPECT_EQ(overlays[2]->GetContentsView()->GetID(), kUrlBarId);
      EXPECT_TRUE(overlays[2]->IsVisible());
      EXPECT_EQ(overlays[2]->GetBounds(), CefRect(100, 4, 600, overlays[1]->GetSize().height));
      // The menu button shows the cached menu picture.
      CefRefPtr<CefLabelButton> menu_button =
          overlays[1]->GetContentsView()->AsButton()->AsLabelButton();
      EXPECT_EQ(menu_button->GetImage(CEF_BUTTON_STATE_NORMAL).get(),
                Manager()->GetImageCache()->GetCachedImage("menu_icon").get());

      // The maximise button maximises and then reads "O".
      ASSERT_TRUE(cef_sim::ClickView(hwnd, 2));
      EXPECT_TRUE(IsZoomed(hwnd));
      EXPECT_EQ(buttons->GetChildViewAt(1)->AsButton()->AsLabelButton()->GetText().ToString(),
                "O");

      // The menu button opens the test menu and the exit item.
      ASSERT_TRUE(cef_sim::ClickView(hwnd, kMenuButtonId));
      const auto menu = cef_sim::OpenMenuOf(hwnd);
      ASSERT_TRUE(menu);
      EXPECT_EQ(menu->anchor, CEF_MENU_ANCHOR_TOPLEFT);
      ASSERT_EQ(menu->model->GetCount(), 2u);
      EXPECT_EQ(menu->model->GetLabelAt(0).ToString(), "&Tests");
      EXPECT_EQ(menu->model->GetSubMenuAt(0)->GetCount(), 17u);
      EXPECT_EQ(menu->model->GetSubMenuAt(0)->GetLabelAt(16).ToString(), "Dump without crashing");
      EXPECT_EQ(menu->model->GetLabelAt(1).ToString(), "E&xit");
      EXPECT_EQ(menu->model->GetCommandIdAt(1), 32500);
    });
    OnUi([&] { EXPECT_TRUE(cef_sim::ChooseMenuCommand(hwnd, 32500)); });
  });
}

// The browser view among the window's overlays: the overlay browser's, or null.
CefRefPtr<CefBrowserView> OverlayBrowserViewOf(HWND hwnd) {
  for (const auto& overlay : cef_sim::OverlaysOf(hwnd)) {
    CefRefPtr<CefView> contents = overlay->GetContentsView();
    if (contents && contents->AsBrowserView()) return contents->AsBrowserView();
  }
  return nullptr;
}

// Ctrl+Shift+O pops the overlay browser out into a window of its own; the user closing that
// window brings the same browser back into the overlay, alive.
TEST_F(ViewsRunMainTest, ClosingThePopOutWindowReturnsTheOverlayBrowser) {
  RUN_IN_FRESH_PROCESS();
  std::atomic<bool> checked{false};
  const int exit_code =
      RunProgram(L"--use-views --hide-frame --show-overlay-browser", [&] {
        ASSERT_TRUE(WaitOnUi([] {
          const std::vector<HWND> windows = ViewsWindowsWithBrowsers();
          return windows.size() == 1 && OverlayBrowserViewOf(windows[0]) &&
                 OverlayBrowserViewOf(windows[0])->GetBrowser();
        }));
        const HWND main = OnUi([] { return ViewsWindowsWithBrowsers().front(); });
        const int overlay_browser =
            OnUi([&] { return OverlayBrowserViewOf(main)->GetBrowser()->GetIdentifier(); });
        EXPECT_EQ(OnUi([&] { return cef_sim::OverlaysOf(main).size(); }), 4u);

        CefKeyEvent toggle;
        toggle.type = KEYEVENT_RAWKEYDOWN;
        toggle.windows_key_code = 'O';
        toggle.modifiers = EVENTFLAG_CONTROL_DOWN | EVENTFLAG_SHIFT_DOWN;
        EXPECT_TRUE(OnUi([&] { return cef_sim::PressKey(main, toggle); }));
        const HWND popout = OnUi([&] {
          EXPECT_EQ(cef_sim::OverlaysOf(main).size(), 3u);
          for (HWND hwnd : cef_sim::ViewsWindowHandles()) {
            if (hwnd != main) return hwnd;
          }
          return HWND{};
        });
        ASSERT_NE(popout, nullptr);

        OnUi([&] { SendMessageW(popout, WM_CLOSE, 0, 0); });
        OnUi([&] {
          EXPECT_FALSE(IsWindow(popout));
          EXPECT_EQ(cef_sim::OverlaysOf(main).size(), 4u);
          CefRefPtr<CefBrowserView> view = OverlayBrowserViewOf(main);
          ASSERT_TRUE(view);
          ASSERT_TRUE(view->GetBrowser());
          EXPECT_EQ(view->GetBrowser()->GetIdentifier(), overlay_browser);
          EXPECT_TRUE(CefBrowserHost::GetBrowserByIdentifier(overlay_browser));
          EXPECT_TRUE(IsWindow(view->GetBrowser()->GetHost()->GetWindowHandle()));
          EXPECT_EQ(GetParent(view->GetBrowser()->GetHost()->GetWindowHandle()), main);
        });
        checked = true;
        OnUi([] { Manager()->CloseAllWindows(false); });
      });
  EXPECT_TRUE(checked);
  EXPECT_EQ(exit_code, 0);
}

// A menu bar that the keyboard drives, made inside the running program (the system's own windows
// have no controls, so no menu bar shows in them).
class RecordingMenuBarDelegate : public client::ViewsMenuBar::Delegate {
 public:
  void MenuBarExecuteCommand(CefRefPtr<CefMenuModel>, int command_id, cef_event_flags_t) override {
    commands.push_back(command_id);
  }
  std::vector<int> commands;
};

TEST_F(ViewsRunMainTest, MenuBarOpensMenusByMnemonicAndWrapsBetweenThem) {
  RUN_IN_FRESH_PROCESS();
  RunWithMainWindow(L"--use-views", [&](HWND hwnd) {
    OnUi([&] {
      RecordingMenuBarDelegate delegate;
      CefRefPtr<client::ViewsMenuBar> bar = new client::ViewsMenuBar(&delegate, 9, false);
      CefRefPtr<CefMenuModel> file = bar->CreateMenuModel("&File", nullptr);
      file->AddItem(32500, "E&xit");
      int tests_id = 0;
      CefRefPtr<CefMenuModel> tests = bar->CreateMenuModel("&Tests", &tests_id);
      tests->AddItem(32700, "Get Source");
      bar->CreateMenuModel("A&&B", nullptr);  // "b" after a doubled ampersand
      bar->CreateMenuModel("Last&", nullptr);  // no mnemonic
      EXPECT_EQ(tests_id, 10);
      EXPECT_TRUE(bar->HasMenuId(12));
      EXPECT_FALSE(bar->HasMenuId(13));

      CefRefPtr<CefWindow> window = cef_sim::ViewsWindowForHandle(hwnd);
      window->AddChildViewAt(bar->GetMenuPanel(), 0);

      auto key = [](char16_t character, uint32_t modifiers) {
        CefKeyEvent event;
        event.type = KEYEVENT_RAWKEYDOWN;
        event.character = character;
        event.modifiers = modifiers;
        return event;
      };
      // Mnemonics open their menu; not with Control or Alt held.
      EXPECT_FALSE(bar->OnKeyEvent(key(u't', EVENTFLAG_CONTROL_DOWN)));
      EXPECT_FALSE(bar->OnKeyEvent(key(u't', EVENTFLAG_ALT_DOWN)));
      EXPECT_FALSE(bar->OnKeyEvent(key(u'q', 0)));
      ASSERT_TRUE(bar->OnKeyEvent(key(u'T', 0)));
      auto menu = cef_sim::OpenMenuOf(hwnd);
      ASSERT_TRUE(menu);
      EXPECT_EQ(menu->model.get(), tests.get());
      ASSERT_TRUE(bar->OnKeyEvent(key(u'b', 0)));
      EXPECT_EQ(cef_sim::OpenMenuOf(hwnd)->model->GetCount(), 0u) << "the third menu";

      // Past the last menu to the first, and before the first to the last.
      bar->UnhandledCloseSubmenu(cef_sim::OpenMenuOf(hwnd)->model, false);
      bar->UnhandledCloseSubmenu(cef_sim::OpenMenuOf(hwnd)->model, false);
      EXPECT_EQ(cef_sim::OpenMenuOf(hwnd)->model.get(), file.get());
      bar->UnhandledOpenSubmenu(cef_sim::OpenMenuOf(hwnd)->model, false);
      EXPECT_EQ(cef_sim::OpenMenuOf(hwnd)->model->GetCount(), 0u) << "the last menu";

      // A chosen item goes to the delegate.
      ASSERT_TRUE(bar->OnKeyEvent(key(u'f', 0)));
      EXPECT_TRUE(cef_sim::ChooseMenuCommand(hwnd, 32500));
      EXPECT_EQ(delegate.commands, std::vector<int>{32500});

      window->RemoveChildView(bar->GetMenuPanel());
      bar->Reset();
      EXPECT_FALSE(bar->HasMenuId(9));
    });
    OnUi([&] { SendMessageW(hwnd, WM_CLOSE, 0, 0); });
  });
}

// The overlay browser of "show-overlay-browser" rides over the main window 200 pixels inside its
// edges, is hidden while that leaves it less than 200 x 200 (a window below 600 x 600), and
// Ctrl+Shift+O moves it to a window of its own and back.
TEST_F(ViewsRunMainTest, OverlayBrowserHidesInASmallWindowAndPopsOutAndInWithCtrlShiftO) {
  RUN_IN_FRESH_PROCESS();
  const auto overlay_browser = [](HWND hwnd) -> CefRefPtr<CefOverlayController> {
    for (const auto& overlay : cef_sim::OverlaysOf(hwnd)) {
      if (overlay->IsValid() && overlay->GetContentsView()->AsBrowserView()) return overlay;
    }
    return nullptr;
  };
  const auto toggle = [](HWND hwnd) {
    CefKeyEvent event;
    event.windows_key_code = 'O';
    event.modifiers = EVENTFLAG_CONTROL_DOWN | EVENTFLAG_SHIFT_DOWN;
    return cef_sim::PressKey(hwnd, event);
  };
  std::atomic<bool> checked{false};
  const int exit_code = RunProgram(L"--use-views --show-overlay-browser", [&] {
    ASSERT_TRUE(WaitOnUi([] { return ViewsWindowsWithBrowsers().size() == 1; }));
    const HWND main = OnUi([] { return ViewsWindowsWithBrowsers().front(); });
    OnUi([&] {
      CefRefPtr<CefWindow> window = cef_sim::ViewsWindowForHandle(main);
      const struct {
        int width;
        int height;
        bool visible;
      } sizes[] = {{600, 600, true}, {599, 800, false}, {800, 599, false}, {1000, 700, true}};
      for (const auto& size : sizes) {
        window->SetSize(CefSize(size.width, size.height));
        CefRefPtr<CefOverlayController> overlay = overlay_browser(main);
        ASSERT_TRUE(overlay);
        EXPECT_EQ(overlay->IsVisible(), size.visible) << size.width << "x" << size.height;
        if (size.visible) {
          EXPECT_EQ(overlay->GetBounds(),
                    CefRect(200, 200, size.width - 400, size.height - 400));
        }
      }

      // Out: the browser leaves the main window for a top-level window of its own.
      ASSERT_TRUE(toggle(main));
      EXPECT_FALSE(overlay_browser(main));
      const std::vector<HWND> windows = cef_sim::ViewsWindowHandles();
      ASSERT_EQ(windows.size(), 2u);
      const HWND popout = windows[0] == main ? windows[1] : windows[0];
      CefRefPtr<CefWindow> popout_window = cef_sim::ViewsWindowForHandle(popout);
      ASSERT_TRUE(popout_window);
      ASSERT_EQ(popout_window->GetChildViewCount(), 1u);
      EXPECT_TRUE(popout_window->GetChildViewAt(0)->AsBrowserView());

      // In again, from the pop-out window: the window goes, the overlay is back in place.
      ASSERT_TRUE(toggle(popout));
      CefRefPtr<CefOverlayController> back = overlay_browser(main);
      ASSERT_TRUE(back);
      EXPECT_TRUE(back->IsVisible());
      EXPECT_EQ(back->GetBounds(), CefRect(200, 200, 600, 300));
    });
    ASSERT_TRUE(WaitOnUi([] { return cef_sim::ViewsWindowHandles().size() == 1; }))
        << "the pop-out window closes";
    checked = true;
    OnUi([] { Manager()->CloseAllWindows(true); });
  });
  EXPECT_TRUE(checked);
  EXPECT_EQ(exit_code, 0);
}

// ---- Every window of the Views mode inside the lockdown, through the whole program ----

constexpr char kLoader[] = "https://www.orvelcorvane.com/loader/";
constexpr char kReading[] = "https://www.orvelcorvane.com/loader/reading.html";
constexpr char kPlain[] = "https://www.orvelcorvane.com/loader/plain.html";
constexpr char kPictureInPictureRefused[] = "Picture-in-picture window refused";

// The testing application: links, the page's mode requests and a picture-in-picture window.
std::string ApplicationPage(const std::string& title) {
  return "<html><head><title>" + title + R"(</title></head><body>
<a id="reading" href="reading.html">Reading</a>
<a id="plain" href="plain.html">Plain</a>
<button id="strict">Strict</button>
<button id="permissive">Permissive</button>
<button id="pip">Picture in picture</button>
<script>
  function send(event, payload) { ORVEL_native.emit({event: event, payload: JSON.stringify(payload)}); }
  document.getElementById('strict').onclick = function () { send('mode', {permissive: false}); };
  document.getElementById('permissive').onclick = function () { send('mode', {permissive: true}); };
  document.getElementById('pip').onclick = function () { documentPictureInPicture.requestWindow(); };
</script></body></html>)";
}

constexpr char kReadingPage[] = "<html><head><title>Reading</title></head><body>Text</body></html>";

// What the student sees, window by window: every top-level Views window of the program (the
// windows of root windows and the pop-out window alike) is top-most, covers the screen and is
// excluded from capture exactly in strict mode; only the test's window `main` has no close button.
void ExpectEveryViewsWindowLockedDown(const std::string& after, HWND main, bool strict,
                                      size_t windows) {
  SCOPED_TRACE("after " + after);
  const std::vector<HWND> handles = cef_sim::ViewsWindowHandles();
  EXPECT_EQ(handles.size(), windows);
  orvel_test::ExpectWindowsLockedDown(handles, main, strict);
}

HWND MainWindow() {
  CefRefPtr<client::RootWindow> main = Manager()->GetMainRootWindow();
  return main ? main->GetWindowHandle() : nullptr;
}

int MainBrowserId() {
  CefRefPtr<client::RootWindow> main = Manager()->GetMainRootWindow();
  CefRefPtr<CefBrowser> browser = main ? main->GetBrowser() : nullptr;
  return browser ? browser->GetIdentifier() : 0;
}

// Whether the browser is the one a Views window shows as its own. Each window's overlay browser
// starts on the window's address too, and its page may be reported before or after the window's
// own: only the window's own browser tells that a link window was made.
bool IsAViewsWindowsBrowser(int browser_id) {
  for (HWND hwnd : ViewsWindowsWithBrowsers()) {
    CefRefPtr<CefBrowser> browser = cef_sim::ViewsWindowForHandle(hwnd)
                                        ->GetViewForID(kBrowserViewId)
                                        ->AsBrowserView()
                                        ->GetBrowser();
    if (browser->GetIdentifier() == browser_id) return true;
  }
  return false;
}

// The window besides `known` that the overlay browser popped out into, or null.
HWND NewViewsWindow(const std::vector<HWND>& known) {
  for (HWND hwnd : cef_sim::ViewsWindowHandles()) {
    if (std::find(known.begin(), known.end(), hwnd) == known.end()) return hwnd;
  }
  return nullptr;
}

bool ToggleOverlayBrowser(HWND hwnd) {
  CefKeyEvent event;
  event.type = KEYEVENT_RAWKEYDOWN;
  event.windows_key_code = 'O';
  event.modifiers = EVENTFLAG_CONTROL_DOWN | EVENTFLAG_SHIFT_DOWN;
  return cef_sim::PressKey(hwnd, event);
}

// Ctrl+Shift+O in the pop-out window brings the overlay browser back in; in the main window, out
// again into a new window, which is returned.
HWND PopOutAgain(HWND main, HWND popout) {
  EXPECT_TRUE(ToggleOverlayBrowser(popout));
  EXPECT_FALSE(IsWindow(popout));
  const std::vector<HWND> before = cef_sim::ViewsWindowHandles();
  EXPECT_TRUE(ToggleOverlayBrowser(main));
  const HWND again = NewViewsWindow(before);
  EXPECT_TRUE(again) << "the overlay browser popped out again";
  return again;
}

class ViewsLockdownTest : public orvel_test::RunMainSiteTest {
 protected:
  void SetUp() override {
    if (!orvel_test::InFreshProcessChild()) return;
    SetUpSite(kLoader);
    if (HasFatalFailure()) return;
    orvel_test::views::AddProgramPictures();
    SetSwitches(L"--use-views --show-overlay-browser");
    cef_sim::SetSitePage(kLoader, ApplicationPage("Test"));
    cef_sim::SetSitePage(kPlain, ApplicationPage("Plain"));
    cef_sim::SetSitePage(kReading, kReadingPage);
  }
};

// The main window, a link window, the overlay browser's pop-out window (made in either mode),
// and the page asking for a picture-in-picture window in strict mode: each window is locked down
// when made and on every change of mode; the picture-in-picture window is never made.
TEST_F(ViewsLockdownTest, EveryViewsWindowIsLockedDownWhenMadeAndOnEveryChangeOfMode) {
  RUN_IN_FRESH_PROCESS();
  cef_sim::ScopedLogCapture log;
  int main_browser = 0;
  std::vector<int> link_browsers;
  HWND main = nullptr;
  HWND popout = nullptr;
  RunSteps({
      // The main window shows the test (permissive, as every run starts); Ctrl+Shift+O pops the
      // overlay browser out. Strict mode, then a Ctrl-click on the link.
      [&](const cef_sim::RendererPageReport& page) {
        if (page.url != kLoader || page.browser_id != MainBrowserId()) return false;
        main_browser = page.browser_id;
        main = MainWindow();
        ExpectEveryViewsWindowLockedDown("the main window", main, false, 1);
        EXPECT_TRUE(ToggleOverlayBrowser(main));
        popout = NewViewsWindow({main});
        EXPECT_TRUE(popout) << "the overlay browser popped out";
        ExpectEveryViewsWindowLockedDown("the pop-out window in permissive mode", main, false, 2);
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "strict"));
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "reading", EVENTFLAG_CONTROL_DOWN));
        return true;
      },
      // The link window: every window excluded now, and a pop-out window made now too. The page
      // asks for a picture-in-picture window; then permissive mode and a page of its own.
      [&](const cef_sim::RendererPageReport& page) {
        if (page.url != kReading || !IsAViewsWindowsBrowser(page.browser_id)) return false;
        link_browsers.push_back(page.browser_id);
        ExpectEveryViewsWindowLockedDown("the switch to strict mode and a link window", main, true,
                                         3);
        popout = PopOutAgain(main, popout);
        ExpectEveryViewsWindowLockedDown("a pop-out window made in strict mode", main, true, 3);
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "pip"));
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "permissive"));
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "plain"));
        return true;
      },
      // The picture-in-picture window was refused, with a warning. Permissive: no window is
      // excluded; a new pop-out window made now neither. Strict again, and a second link window.
      [&](const cef_sim::RendererPageReport& page) {
        if (page.browser_id != main_browser || page.url != kPlain) return false;
        EXPECT_TRUE(cef_sim::OpenedPopups().empty());
        EXPECT_TRUE(log.Contains(kPictureInPictureRefused, cef_logging::LOGGING_WARNING));
        ExpectEveryViewsWindowLockedDown("the switch to permissive mode", main, false, 3);
        popout = PopOutAgain(main, popout);
        ExpectEveryViewsWindowLockedDown("a pop-out window made in permissive mode", main, false,
                                         3);
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "strict"));
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "reading", EVENTFLAG_CONTROL_DOWN));
        return true;
      },
      [&](const cef_sim::RendererPageReport& page) {
        if (page.url != kReading || !IsAViewsWindowsBrowser(page.browser_id) ||
            page.browser_id == link_browsers.front()) {
          return false;
        }
        ExpectEveryViewsWindowLockedDown("the switch to strict mode again", main, true, 4);
        Manager()->CloseAllWindows(true);
        return true;
      },
  });
}

// Only the testing service's own site is allowed; a page names its icon on another site. The icon
// is never asked for: no request to that site leaves, and the page stays.
TEST_F(ViewsLockdownTest, AFaviconOutsideTheAllowedAddressesIsNeverFetched) {
  RUN_IN_FRESH_PROCESS();
  constexpr char kIconPage[] = "https://www.orvelcorvane.com/loader/icon.html";
  constexpr char kBeacon[] = "https://outside.example/beacon.png?answer=B";
  cef_sim::SetSitePage(kIconPage, std::string(R"(<html><head><title>Icon</title>
<link rel="icon" href=")") + kBeacon + R"("></head><body><a id="reading" href="reading.html">Reading</a>
</body></html>)");
  cef_sim::SiteResponse beacon;
  beacon.mime_type = "image/png";
  beacon.body = "png";
  cef_sim::SetSiteResponse(kBeacon, beacon);
  cef_sim::ScopedLogCapture log;
  int main_browser = 0;
  RunSteps({
      [&](const cef_sim::RendererPageReport& page) {
        if (page.url != kLoader || page.browser_id != MainBrowserId()) return false;
        main_browser = page.browser_id;
        OrvelConfiguration::Instance().SetValidUrlPrefixes({"https://www.orvelcorvane.com/"});
        CefBrowserHost::GetBrowserByIdentifier(main_browser)->GetMainFrame()->LoadURL(kIconPage);
        return true;
      },
      // The icon's page shows; a link opened in a new window goes out on the engine's IO thread
      // after anything asked for the icon.
      [&](const cef_sim::RendererPageReport& page) {
        if (page.browser_id != main_browser || page.url != kIconPage) return false;
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "reading", EVENTFLAG_CONTROL_DOWN));
        return true;
      },
      [&](const cef_sim::RendererPageReport& page) {
        if (page.url != kReading) return false;
        EXPECT_FALSE(log.Contains("URL is not valid and resource blocked"))
            << "the page went to the network-error address for its icon";
        for (const cef_sim::SentRequest& request : cef_sim::SentRequests())
          EXPECT_EQ(request.url.rfind("https://outside.example/", 0), std::string::npos)
              << request.url;
        EXPECT_TRUE(log.Contains("Favicon not fetched, address not allowed: https://outside.example/",
                                 cef_logging::LOGGING_WARNING));
        Manager()->CloseAllWindows(true);
        return true;
      },
  });
}

}  // namespace
