// Another program on the desktop finds the program's windows and sends or posts them what would
// minimise, maximise, move, size, close or destroy them. Through the whole program (RunMain with
// renderer children), each message comes from a thread of its own, as another program's would: the
// test window, a native or a Views window ("use-views"), is never left minimised, and in
// single-window mode neither it nor a link's window is left maximised, nor a Views one moved or
// sized off the screen; a forged destroy message to a window the engine serves leaves the test
// going or ends the program cleanly, and none takes a native root window; the windows the program
// keeps for itself (covers, the loops' message windows) refuse every close, every monitor stays
// covered, the main loop goes on running tasks (a new window is locked, the page's quit ends the
// program with 0), and the main window stays the root window's.
// A close of the main window itself runs the page's close handshake and ends the program:
// root_window_close_test.cc.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "config/permissive_mode.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/processthreadsapi.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/windows.h"
#include "shell/root_window_manager.h"
#include "tests/support/entry_point.h"
#include "tests/support/fresh_process.h"
#include "tests/support/lockdown_expectations.h"
#include "tests/support/other_program.h"
#include "tests/support/run_main_site.h"

namespace {

using orvel_test::kRootWindowClass;
using orvel_test::kSingleWindowStyle;
constexpr char kLoader[] = "https://www.orvelcorvane.com/loader/";
constexpr char kReading[] = "https://www.orvelcorvane.com/loader/reading.html";
constexpr char kPlain[] = "https://www.orvelcorvane.com/loader/plain.html";

// The testing application: links, the page's mode requests and its quit.
std::string ApplicationPage(const std::string& title) {
  return "<html><head><title>" + title + R"(</title></head><body>
<a id="reading" href="reading.html">Reading</a>
<a id="plain" href="plain.html">Plain</a>
<button id="strict">Strict</button>
<button id="windowed">Windowed</button>
<button id="quit">Finish</button>
<script>
  function send(event, payload) { ORVEL_native.emit({event: event, payload: JSON.stringify(payload)}); }
  document.getElementById('strict').onclick = function () { send('mode', {permissive: false}); };
  document.getElementById('windowed').onclick = function () {
    send('SecurityDetails', {singlewindow: false});
  };
  document.getElementById('quit').onclick = function () { ORVEL_native.quit(0); };
</script></body></html>)";
}

constexpr char kReadingPage[] = R"(<html><head><title>Reading</title></head><body><p>Text</p>
<script>ORVEL_native.emit({event: 'mode', payload: JSON.stringify({permissive: false})});</script>
</body></html>)";

HWND MainWindow() {
  const std::vector<HWND> windows = win_sim::WindowsOfClass(kRootWindowClass);
  return windows.empty() ? nullptr : windows.front();
}

// Waits until the window's thread has handled a message posted to it: its procedure was called
// with it, and a message sent afterwards is answered only once that call is over.
void WaitUntilHandled(HWND window, UINT message, WPARAM wparam) {
  EXPECT_TRUE(orvel_test::WaitUntil([&] {
    for (const win_sim::MessageRecord& call : win_sim::ProcedureCalls()) {
      if (call.hwnd == window && call.message == message && call.wparam == wparam) return true;
    }
    return false;
  })) << "message " << message << " never reached window " << window;
  SendMessageW(window, WM_NULL, 0, 0);
}

class ForeignWindowMessagesTest : public orvel_test::RunMainSiteTest {
 protected:
  void SetUp() override {
    if (!orvel_test::InFreshProcessChild()) return;
    SetUpSite(kLoader);
    cef_sim::SetSitePage(kLoader, ApplicationPage("Test"));
    cef_sim::SetSitePage(kPlain, ApplicationPage("Plain"));
    cef_sim::SetSitePage(kReading, kReadingPage);
  }
  void TearDown() override {
    other_program_.Join();
    RunMainSiteTest::TearDown();
  }

  orvel_test::OtherProgram other_program_;
};

// Each kind of root window: the native one, and the Views window ("use-views").
struct WindowKind {
  const char* name;
  const wchar_t* switches;  // null for none
};
void PrintTo(const WindowKind& kind, std::ostream* out) { *out << kind.name; }

class MinimisedWindowTest : public ForeignWindowMessagesTest,
                            public testing::WithParamInterface<WindowKind> {};

TEST_P(MinimisedWindowTest, TheTestWindowIsNeverLeftMinimisedInSingleWindowMode) {
  RUN_IN_FRESH_PROCESS();
  if (GetParam().switches) SetSwitches(GetParam().switches);
  RunSteps({[&](const cef_sim::RendererPageReport& page) {
    if (page.url != kLoader) return false;
    const int main_browser = page.browser_id;
    const HWND main = orvel_test::Manager()->GetMainRootWindow()->GetWindowHandle();
    EXPECT_EQ(GetWindowLongPtrW(main, GWL_STYLE), kSingleWindowStyle) << "single-window mode";
    RECT full_screen = {};
    GetWindowRect(main, &full_screen);
    other_program_.Start([main, full_screen, main_browser] {
      auto expect_up = [&](const char* how) {
        orvel_test::OnUi([] {});  // a restore the window asked for has run by now
        const auto info = win_sim::GetWindowInfo(main);
        ASSERT_TRUE(info) << how;
        EXPECT_FALSE(IsIconic(main)) << how;
        EXPECT_TRUE(info->visible) << how;
        EXPECT_EQ(info->rect.left, full_screen.left) << how;
        EXPECT_EQ(info->rect.right, full_screen.right) << how;
        EXPECT_EQ(info->rect.bottom, full_screen.bottom) << how;
      };
      SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      expect_up("SC_MINIMIZE sent");
      PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE | 0x2, 0);
      WaitUntilHandled(main, WM_SYSCOMMAND, SC_MINIMIZE | 0x2);
      expect_up("SC_MINIMIZE posted");
      ShowWindow(main, SW_MINIMIZE);
      expect_up("ShowWindow(SW_MINIMIZE) from another program");
      ShowWindow(main, SW_SHOWMINNOACTIVE);
      expect_up("ShowWindow(SW_SHOWMINNOACTIVE) from another program");
      // Still the one window, inside the lockdown; the page's quit ends the program with 0.
      orvel_test::OnUi([main, main_browser] {
        EXPECT_EQ(orvel_test::Manager()->GetMainRootWindow()->GetWindowHandle(), main);
        orvel_test::ExpectEveryRootWindowLockedDown(false);
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "quit"));
      });
    });
    return true;
  }});
}

INSTANTIATE_TEST_SUITE_P(WindowKinds, MinimisedWindowTest,
                         testing::Values(WindowKind{"Native", nullptr},
                                         WindowKind{"Views", L"--use-views"}),
                         [](const testing::TestParamInfo<WindowKind>& info) {
                           return std::string(info.param.name);
                         });

// Each kind of root window, in single-window mode or out of it.
struct PlacementCase {
  const char* name;
  const wchar_t* switches;
  bool single_window;
};
void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class PlacementCommandTest : public ForeignWindowMessagesTest,
                             public testing::WithParamInterface<PlacementCase> {
 protected:
  // Runs the program in the case's mode until the test's window and a link's window are open,
  // then `work` (the test's window, both windows) on another program's thread; the page's Finish
  // then ends the program.
  void WithTestAndLinkWindows(std::function<void(HWND main, std::vector<HWND> windows)> work) {
    SetSwitches(GetParam().switches);
    const bool single = GetParam().single_window;
    int main_browser = 0;
    RunSteps({
        OnPage(kLoader,
               [&](int browser) {
                 main_browser = browser;
                 if (!single) EXPECT_TRUE(cef_sim::FireClick(browser, "windowed"));
                 EXPECT_TRUE(cef_sim::FireClick(browser, "plain"));
               }),
        OnPage(kPlain,
               [](int browser) {
                 EXPECT_TRUE(cef_sim::FireClick(browser, "reading", EVENTFLAG_CONTROL_DOWN));
               }),
        // The link's window shows its page, which asked for strict mode.
        [&](const cef_sim::RendererPageReport& page) {
          if (page.url != kReading || page.browser_id == main_browser) return false;
          const HWND main = orvel_test::Manager()->GetMainRootWindow()->GetWindowHandle();
          std::vector<HWND> windows;
          for (const CefRefPtr<client::RootWindow>& window :
               orvel_test::Manager()->GetRootWindows()) {
            windows.push_back(window->GetWindowHandle());
          }
          EXPECT_EQ(windows.size(), 2u);
          other_program_.Start([work, main, windows, main_browser] {
            work(main, windows);
            orvel_test::OnUi(
                [main_browser] { EXPECT_TRUE(cef_sim::FireClick(main_browser, "quit")); });
          });
          return true;
        },
    });
  }
};

void ExpectRect(HWND window, const RECT& expected, const char* what) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, expected.left) << what;
  EXPECT_EQ(rect.top, expected.top) << what;
  EXPECT_EQ(rect.right, expected.right) << what;
  EXPECT_EQ(rect.bottom, expected.bottom) << what;
}

// Another program maximises, then restores, the test's window and a link's window. In
// single-window mode each keeps covering the screen in its form; out of it each is maximised and
// restored as any window is.
TEST_P(PlacementCommandTest, AnotherProgramsMaximiseAndRestoreLeaveEachWindowInItsForm) {
  RUN_IN_FRESH_PROCESS();
  const bool single = GetParam().single_window;
  WithTestAndLinkWindows([single](HWND main, std::vector<HWND> windows) {
    for (HWND window : windows) {
      SCOPED_TRACE(window == main ? "the test's window" : "the link's window");
      RECT before = {};
      GetWindowRect(window, &before);
      for (const UINT command : {SC_MAXIMIZE, SC_RESTORE}) {
        SCOPED_TRACE(command == SC_MAXIMIZE ? "SC_MAXIMIZE" : "SC_RESTORE");
        SendMessageW(window, WM_SYSCOMMAND, command, 0);
        orvel_test::OnUi([] {});  // a restore the window asked for has run by now
        orvel_test::ExpectWindowsLockedDown(windows, main, true, single);
        if (single) continue;
        EXPECT_EQ(IsZoomed(window) != 0, command == SC_MAXIMIZE);
        if (command == SC_RESTORE) ExpectRect(window, before, "restored to its place");
      }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PlacementCommandTest,
    testing::Values(PlacementCase{"NativeSingleWindow", L"", true},
                    PlacementCase{"NativeWindowed", L"", false},
                    PlacementCase{"ViewsSingleWindow", L"--use-views", true},
                    PlacementCase{"ViewsWindowed", L"--use-views", false}),
    [](const testing::TestParamInfo<PlacementCase>& info) {
      return std::string(info.param.name);
    });

// A Views window runs the engine's window procedure, so nothing filters what moves or sizes it.
using ViewsMoveTest = PlacementCommandTest;

// Another program moves, then sizes, the test's window and a link's window, then changes its
// height alone. In single-window mode each comes back over the screen in its form once the change
// is over; out of it each stays where it was put.
TEST_P(ViewsMoveTest, AnotherProgramsMoveAndSizeLeaveEachWindowInItsForm) {
  RUN_IN_FRESH_PROCESS();
  const bool single = GetParam().single_window;
  WithTestAndLinkWindows([single](HWND main, std::vector<HWND> windows) {
    for (HWND window : windows) {
      SCOPED_TRACE(window == main ? "the test's window" : "the link's window");
      RECT rect = {};
      GetWindowRect(window, &rect);
      const int width = rect.right - rect.left;
      const int height = rect.bottom - rect.top;
      const RECT moved = {rect.left + 120, rect.top + 80, rect.right + 120, rect.bottom + 80};
      MoveWindow(window, moved.left, moved.top, width, height, TRUE);
      orvel_test::OnUi([] {});  // the window's own answer to the change has run by now
      orvel_test::ExpectWindowsLockedDown(windows, main, true, single);
      if (!single) ExpectRect(window, moved, "stays where it was moved");

      GetWindowRect(window, &rect);
      const RECT sized = {rect.left, rect.top, rect.left + width / 2, rect.top + height / 2};
      SetWindowPos(window, nullptr, 0, 0, width / 2, height / 2,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      orvel_test::OnUi([] {});
      orvel_test::ExpectWindowsLockedDown(windows, main, true, single);
      if (!single) ExpectRect(window, sized, "keeps the size it was given");

      // Its height alone changed, taller or shorter than the screen; the rest as it was.
      for (const int change : {100, -100}) {
        SCOPED_TRACE(change > 0 ? "taller" : "shorter");
        GetWindowRect(window, &rect);
        const RECT heightened = {rect.left, rect.top, rect.right, rect.bottom + change};
        SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left,
                     rect.bottom - rect.top + change, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        orvel_test::OnUi([] {});
        orvel_test::ExpectWindowsLockedDown(windows, main, true, single);
        if (!single) ExpectRect(window, heightened, "keeps the height it was given");
      }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ViewsMoveTest,
    testing::Values(PlacementCase{"SingleWindow", L"--use-views", true},
                    PlacementCase{"Windowed", L"--use-views", false}),
    [](const testing::TestParamInfo<PlacementCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(ForeignWindowMessagesTest, CoverWindowsStayOverEveryMonitor) {
  RUN_IN_FRESH_PROCESS();
  SetMonitors(3);
  RunSteps({[&](const cef_sim::RendererPageReport& page) {
    if (page.url != kLoader) return false;
    const std::vector<HWND> covers = win_sim::WindowsOfClass(L"OC_COVER_WIN");
    EXPECT_EQ(covers.size(), 2u);
    if (covers.size() != 2u) return true;
    std::vector<RECT> covered;
    for (HWND cover : covers) {
      EXPECT_TRUE(IsWindowVisible(cover)) << "single-window mode shows the covers";
      RECT rect = {};
      GetWindowRect(cover, &rect);
      covered.push_back(rect);
    }
    other_program_.Start([covers, covered] {
      SendMessageW(covers[0], WM_CLOSE, 0, 0);
      SendMessageW(covers[1], WM_SYSCOMMAND, SC_CLOSE, 0);
      SendMessageW(covers[0], WM_SYSCOMMAND, SC_MINIMIZE, 0);
      SendMessageW(covers[1], WM_DESTROY, 0, 0);
      SendMessageW(covers[1], WM_NCDESTROY, 0, 0);
      PostMessageW(covers[0], WM_CLOSE, 0, 0);
      WaitUntilHandled(covers[0], WM_CLOSE, 0);
      for (size_t i = 0; i < covers.size(); ++i) {
        const auto info = win_sim::GetWindowInfo(covers[i]);
        ASSERT_TRUE(info) << "cover " << i << " was destroyed";
        EXPECT_TRUE(info->visible) << i;
        EXPECT_FALSE(IsIconic(covers[i])) << i;
        EXPECT_EQ(info->display_affinity, WDA_MONITOR) << i;
        EXPECT_EQ(info->rect.left, covered[i].left) << i;
        EXPECT_EQ(info->rect.right, covered[i].right) << i;
        EXPECT_EQ(info->rect.bottom, covered[i].bottom) << i;
      }
      orvel_test::CloseEveryWindow();
    });
    return true;
  }});
}

TEST_F(ForeignWindowMessagesTest, TheMainWindowStaysTheRootWindowsAfterAForgedNcDestroy) {
  RUN_IN_FRESH_PROCESS();
  int main_browser = 0;
  RunSteps({
      [&](const cef_sim::RendererPageReport& page) {
        if (page.url != kLoader) return false;
        main_browser = page.browser_id;
        const HWND main = MainWindow();
        other_program_.Start([main, main_browser] {
          SendMessageW(main, WM_NCDESTROY, 0, 0);
          SendMessageW(main, WM_DESTROY, 0, 0);
          PostMessageW(main, WM_NCDESTROY, 0, 0);
          WaitUntilHandled(main, WM_NCDESTROY, 0);
          EXPECT_TRUE(IsWindow(main));
          EXPECT_EQ(orvel_test::OnUi([] {
                      return orvel_test::Manager()->GetMainRootWindow()->GetWindowHandle();
                    }),
                    main);
          // The page goes strict, then on to a page of its own.
          orvel_test::OnUi([main_browser] {
            EXPECT_TRUE(cef_sim::FireClick(main_browser, "strict"));
            EXPECT_TRUE(cef_sim::FireClick(main_browser, "plain"));
          });
        });
        return true;
      },
      // Strict mode reached the main window: it is excluded from capture. The program still ends
      // when its windows close.
      [&](const cef_sim::RendererPageReport& page) {
        if (page.browser_id != main_browser || page.url != kPlain) return false;
        orvel_test::ExpectEveryRootWindowLockedDown(true);
        orvel_test::Manager()->CloseAllWindows(true);
        return true;
      },
  });
}

// Which window of the test's another program tells to end, and how. Both run the engine's own
// window procedure, which the program cannot filter.
enum class Target {
  kBrowserWindow,  // the engine's window of the test's browser, inside the test's window
  kViewsWindow,    // the test's Views window itself
};

struct ForgedDestroy {
  const char* name;
  const wchar_t* switches;  // L"" for none
  Target target;
  UINT message;
  bool posted;  // posted, else sent
  // What the engine makes of it: the browser ends (and the program with it), or nothing.
  bool ends;
};
void PrintTo(const ForgedDestroy& c, std::ostream* out) { *out << c.name; }

class ForgedDestroyTest : public ForeignWindowMessagesTest,
                          public testing::WithParamInterface<ForgedDestroy> {
 protected:
  void SetUp() override {
    ForeignWindowMessagesTest::SetUp();
    if (orvel_test::InFreshProcessChild()) log_.emplace();
  }
  void TearDown() override {
    ForeignWindowMessagesTest::TearDown();
    log_.reset();
  }

  std::optional<cef_sim::ScopedLogCapture> log_;
};

// The program's WARNING when the test's window goes as its browser or its window went first.
constexpr char kWentWithoutHandshake[] =
    "The test's window went without its page's close handshake";

// A destroy message to a window the engine serves either leaves the test running, its page
// working, or ends the program cleanly: every root window goes (none stays without its page), the
// program ends with 0 and the desktop is given back, and a WARNING tells that the test's window
// went without its page's close handshake (no finish of the test's own) as its browser window or
// its Views window was destroyed, which an end through the page never logs.
TEST_P(ForgedDestroyTest, TheTestGoesOnWithItsPageOrTheProgramEndsCleanly) {
  RUN_IN_FRESH_PROCESS();
  const ForgedDestroy& c = GetParam();
  SetSwitches(c.switches);
  int main_browser = 0;
  std::vector<Step> steps = {[&](const cef_sim::RendererPageReport& page) {
    if (page.url != kLoader) return false;
    main_browser = page.browser_id;
    const HWND main = orvel_test::Manager()->GetMainRootWindow()->GetWindowHandle();
    const HWND target =
        c.target == Target::kViewsWindow
            ? main
            : CefBrowserHost::GetBrowserByIdentifier(main_browser)->GetHost()->GetWindowHandle();
    EXPECT_TRUE(IsWindow(target));
    other_program_.Start([c, main, target, main_browser] {
      if (c.posted) {
        PostMessageW(target, c.message, 0, 0);
        WaitUntilHandled(target, c.message, 0);
      } else {
        SendMessageW(target, c.message, 0, 0);
      }
      if (c.ends) {
        EXPECT_TRUE(orvel_test::WaitUntil([main] { return !IsWindow(main); }))
            << "the test's window stayed without its page";
        return;
      }
      // The page goes on: strict mode, then a page of its own.
      orvel_test::OnUi([main_browser] {
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "strict"));
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "plain"));
      });
    });
    return true;
  }};
  if (!c.ends) {
    // Still the test's window, locked down; the page's Finish ends the program.
    steps.push_back([&](const cef_sim::RendererPageReport& page) {
      if (page.browser_id != main_browser || page.url != kPlain) return false;
      orvel_test::ExpectEveryRootWindowLockedDown(true);
      EXPECT_TRUE(cef_sim::FireClick(main_browser, "quit"));
      return true;
    });
  }
  RunSteps(steps);  // exit code 0

  EXPECT_EQ(log_->Contains(std::string(kWentWithoutHandshake) + ": its " +
                               (c.target == Target::kViewsWindow ? "window" : "browser window") +
                               " was destroyed",
                           cef_logging::LOGGING_WARNING),
            c.ends);
  EXPECT_EQ(log_->Count("went without its page's close handshake"), c.ends ? 1u : 0u);
  orvel_test::ExpectDesktopGivenBack();
  orvel_test::ExpectNoWindowOfTheProgram();
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ForgedDestroyTest,
    testing::Values(
        ForgedDestroy{"NativeBrowserWindowSent", L"", Target::kBrowserWindow, WM_DESTROY,
                      false, true},
        ForgedDestroy{"NativeBrowserWindowPostedMultiThreadedLoop",
                      L"--multi-threaded-message-loop", Target::kBrowserWindow, WM_DESTROY, true,
                      true},
        ForgedDestroy{"ViewsBrowserWindowSent", L"--use-views", Target::kBrowserWindow,
                      WM_DESTROY, false, true},
        ForgedDestroy{"ViewsBrowserWindowPosted", L"--use-views", Target::kBrowserWindow,
                      WM_DESTROY, true, true},
        ForgedDestroy{"ViewsBrowserWindowSentMultiThreadedLoop",
                      L"--use-views --multi-threaded-message-loop", Target::kBrowserWindow,
                      WM_DESTROY, false, true},
        ForgedDestroy{"ViewsBrowserWindowNcDestroy", L"--use-views", Target::kBrowserWindow,
                      WM_NCDESTROY, false, false},
        ForgedDestroy{"ViewsWindowSent", L"--use-views", Target::kViewsWindow, WM_DESTROY, false,
                      true}),
    [](const testing::TestParamInfo<ForgedDestroy>& info) {
      return std::string(info.param.name);
    });

// Each main loop's message-only window, and the switch that chooses that loop.
struct LoopWindow {
  const wchar_t* loop_switch;
  const wchar_t* window_class;
};

class LoopWindowMessagesTest : public ForeignWindowMessagesTest,
                               public testing::WithParamInterface<LoopWindow> {};

TEST_P(LoopWindowMessagesTest, TheLoopGoesOnAfterItsWindowIsToldToEnd) {
  RUN_IN_FRESH_PROCESS();
  SetSwitches(GetParam().loop_switch);
  int main_browser = 0;
  RunSteps({
      [&](const cef_sim::RendererPageReport& page) {
        if (page.url != kLoader) return false;
        main_browser = page.browser_id;
        const std::vector<HWND> windows = win_sim::WindowsOfClass(GetParam().window_class);
        EXPECT_EQ(windows.size(), 1u);
        if (windows.empty()) return true;
        const HWND loop_window = windows.front();
        other_program_.Start([loop_window, main_browser] {
          SendMessageW(loop_window, WM_CLOSE, 0, 0);
          SendMessageW(loop_window, WM_SYSCOMMAND, SC_CLOSE, 0);
          SendMessageW(loop_window, WM_DESTROY, 0, 0);
          SendMessageW(loop_window, WM_NCDESTROY, 0, 0);
          PostMessageW(loop_window, WM_NCDESTROY, 0, 0);
          PostMessageW(loop_window, WM_CLOSE, 0, 0);
          WaitUntilHandled(loop_window, WM_CLOSE, 0);
          EXPECT_TRUE(IsWindow(loop_window));
          // A link opened in a new window: the window is made by a task of the main loop.
          orvel_test::OnUi([main_browser] {
            EXPECT_TRUE(cef_sim::FireClick(main_browser, "reading", EVENTFLAG_CONTROL_DOWN));
          });
        });
        return true;
      },
      // The new window is locked down like the first; then the page's quit ends the program
      // through tasks of the main loop (RunSteps expects exit code 0).
      [&](const cef_sim::RendererPageReport& page) {
        if (page.browser_id == main_browser || page.url != kReading) return false;
        EXPECT_EQ(win_sim::WindowsOfClass(kRootWindowClass).size(), 2u);
        orvel_test::ExpectEveryRootWindowLockedDown(true);
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "quit"));
        return true;
      },
  });
}

INSTANTIATE_TEST_SUITE_P(
    Loops, LoopWindowMessagesTest,
    testing::Values(LoopWindow{L"--multi-threaded-message-loop", L"Client_MessageWindow"},
                    LoopWindow{L"--external-message-pump", L"CEFMainTargetHWND"}),
    [](const testing::TestParamInfo<LoopWindow>& info) {
      return info.index == 0 ? std::string("MultiThreaded") : std::string("ExternalPump");
    });

}  // namespace
