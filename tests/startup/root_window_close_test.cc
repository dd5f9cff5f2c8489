// A close of the main window, whoever asks for it, ends the program the way the page's own quit
// does: the page is asked, its browser closes, then the window, and the program gives the desktop
// back and ends with 0. Through the whole program (RunMain with renderer children) on two monitors:
// the caption's close button once the updater has started or in preview mode, the SC_CLOSE that
// Alt+F4 becomes once the keyboard filter is off, and the WM_CLOSE that another program (the
// updater, the system's End task) posts or sends, with native and with Views windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cef/cef_browser_host.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "shell/root_window_manager.h"
#include "tests/support/entry_point.h"
#include "tests/support/fresh_process.h"
#include "tests/support/installed_program.h"
#include "tests/support/lockdown_expectations.h"
#include "tests/support/other_program.h"
#include "tests/support/run_main_site.h"

namespace {

constexpr char kLoader[] = "https://www.orvelcorvane.com/loader/";
constexpr char kPreviewStart[] = "https://www.orvelcorvane.com/loader/?preview=exam";
constexpr char kPlain[] = "https://www.orvelcorvane.com/loader/plain.html";

// The testing application: its mode request, its readiness check that finds the program out of
// date, and the keyboard permissions of a test that lets every key through. The Alt+Tab permission
// comes last, on its own: only its change asks the keyboard filter again.
constexpr char kApplicationPage[] = R"(<html><head><title>Test</title></head><body>
<a id="plain" href="plain.html">Plain</a>
<button id="strict">Strict</button>
<button id="outdated">Readiness</button>
<button id="all-keys">All keys</button>
<script>
  var ORVEL = {eventBridge: {receiver: {emit: function () {}}}};
  function send(event, payload) { ORVEL_native.emit({event: event, payload: JSON.stringify(payload)}); }
  document.getElementById('strict').onclick = function () { send('mode', {permissive: false}); };
  document.getElementById('outdated').onclick = function () {
    send('readiness_fail', {reason: 'client-out-of-date'});
  };
  document.getElementById('all-keys').onclick = function () {
    send('SecurityDetails', {AllowAltKeys: true, AllowFunctionKeys: true, AllowMenuKeys: true,
                             AllowPrintScreen: true});
    send('SecurityDetails', {allowalttab: true});
  };
</script></body></html>)";

constexpr char kPlainPage[] = "<html><head><title>Plain</title></head><body></body></html>";

// Where the program stands when its window is closed.
enum class Before {
  kStrict,           // the page asked for strict mode: single-window, task bar hidden, covered
  kUpdaterStarted,   // the updater runs: the window has its caption, the rest is locked
  kPreview,          // both preview switches: the window keeps its caption, the task bar shows
  kStrictAllKeys,    // strict mode with every keyboard permission: the keyboard filter is off
};

// Who closes it, and how.
enum class How {
  kCloseButton,  // SC_CLOSE on the window's own thread, as a click on the caption's button (or
                 // Alt+F4 without the filter) arrives
  kPosted,       // WM_CLOSE posted by another program
  kSent,         // WM_CLOSE sent by another program (the system's End task)
};

struct CloseCase {
  const char* name;
  const wchar_t* switches;
  Before before;
  How how;
};

// The updater beside the executable: a program that ends at once.
void InstallUpdater(const std::filesystem::path& disk) {
  const std::filesystem::path updater = disk / orvel_test::kInstallFolderOnDisk / "updater.exe";
  std::ofstream(updater) << "#!/bin/sh\nexit 0\n";
  std::filesystem::permissions(updater, std::filesystem::perms::owner_all);
}

bool UpdaterStarted() {
  for (const win_sim::StartedProcess& process : win_sim::StartedProcesses()) {
    if (process.application_name == L"C:\\Program Files\\Orvel\\updater.exe") return true;
  }
  return false;
}

HWND MainWindow() {
  CefRefPtr<client::RootWindow> window = orvel_test::Manager()->GetMainRootWindow();
  return window ? window->GetWindowHandle() : nullptr;
}

bool HasCloseButton(HWND window) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  return (style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU) != 0;
}

// What the case's state shows on the desktop before the close.
void ExpectBefore(Before before, HWND main) {
  const auto taskbar = win_sim::GetWindowInfo(win_sim::TaskBar());
  ASSERT_TRUE(taskbar);
  const std::vector<HWND> covers = win_sim::WindowsOfClass(L"OC_COVER_WIN");
  ASSERT_EQ(covers.size(), 1u);
  switch (before) {
    case Before::kStrict:
      orvel_test::ExpectWindowsLockedDown({main}, main, true);
      break;
    case Before::kUpdaterStarted:
      EXPECT_TRUE(UpdaterStarted());
      EXPECT_TRUE(HasCloseButton(main));
      EXPECT_TRUE(IsZoomed(main));
      break;
    case Before::kPreview:
      EXPECT_TRUE(HasCloseButton(main));
      EXPECT_TRUE(taskbar->visible);
      EXPECT_FALSE(IsWindowVisible(covers.front()));
      return;
    case Before::kStrictAllKeys:
      orvel_test::ExpectWindowsLockedDown({main}, main, true);
      EXPECT_TRUE(win_sim::Hooks().empty()) << "the keyboard filter is off";
      break;
  }
  EXPECT_FALSE(taskbar->visible);
  EXPECT_TRUE(IsWindowVisible(covers.front()));
}

class RootWindowCloseTest : public orvel_test::RunMainSiteTest,
                            public testing::WithParamInterface<CloseCase> {
 protected:
  void SetUp() override {
    if (!orvel_test::InFreshProcessChild()) return;
    SetUpSite(kLoader);
    cef_sim::SetSitePage(kLoader, kApplicationPage);
    cef_sim::SetSitePage(kPreviewStart, kApplicationPage);
    cef_sim::SetSitePage(kPlain, kPlainPage);
    SetMonitors(2);
  }
  void TearDown() override {
    other_program_.Join();
    RunMainSiteTest::TearDown();
  }

  orvel_test::OtherProgram other_program_;
};

TEST_P(RootWindowCloseTest, TheProgramEndsThroughThePageAndGivesTheDesktopBack) {
  RUN_IN_FRESH_PROCESS();
  const CloseCase& c = GetParam();
  SetSwitches(c.switches);
  if (c.before == Before::kUpdaterStarted) {
    WriteConfiguration(std::string(R"({"toolkitUrl": ")") + kLoader +
                       R"(", "config": {"baseUrl": ")" + kLoader +
                       R"(", "autoUpdate": true, "updateFile": "https://updates.example/orvel.xml"}})");
    InstallUpdater(disk_);
  }

  int main_browser = 0;
  CefRefPtr<CefBrowser> browser;  // read once the program has ended
  RunSteps({
      // The start page brings the program where the case closes it; a page of its own follows
      // once the browser has handled its requests.
      [&](const cef_sim::RendererPageReport& page) {
        main_browser = page.browser_id;
        browser = CefBrowserHost::GetBrowserByIdentifier(main_browser);
        switch (c.before) {
          case Before::kStrict:
            EXPECT_TRUE(cef_sim::FireClick(main_browser, "strict"));
            break;
          case Before::kUpdaterStarted:
            EXPECT_TRUE(cef_sim::FireClick(main_browser, "outdated"));
            break;
          case Before::kPreview:
            EXPECT_EQ(page.url, kPreviewStart);
            break;
          case Before::kStrictAllKeys:
            EXPECT_TRUE(cef_sim::FireClick(main_browser, "strict"));
            EXPECT_TRUE(cef_sim::FireClick(main_browser, "all-keys"));
            break;
        }
        EXPECT_TRUE(cef_sim::FireClick(main_browser, "plain"));
        return true;
      },
      // The window is closed; the program ends by itself (RunSteps expects exit code 0). A close
      // that leaves the window up fails here, not at the fresh process's time limit.
      [&](const cef_sim::RendererPageReport& page) {
        if (page.browser_id != main_browser || page.url != kPlain) return false;
        const HWND main = MainWindow();
        ExpectBefore(c.before, main);
        const How how = c.how;
        if (how == How::kCloseButton) SendMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
        other_program_.Start([main, how] {
          if (how == How::kPosted) PostMessageW(main, WM_CLOSE, 0, 0);
          if (how == How::kSent) SendMessageW(main, WM_CLOSE, 0, 0);
          EXPECT_TRUE(orvel_test::WaitUntil([main] { return !IsWindow(main); }))
              << "the window stayed after its close";
        });
        return true;
      },
  });

  // The page was asked: the first close its browser had did not force it.
  ASSERT_TRUE(browser);
  const std::vector<bool> close_requests =
      static_cast<cef_sim::SimBrowser*>(browser.get())->close_requests();
  ASSERT_FALSE(close_requests.empty());
  EXPECT_FALSE(close_requests.front()) << "the page's browser was closed without asking it";
  orvel_test::ExpectDesktopGivenBack();
  orvel_test::ExpectNoWindowOfTheProgram();
}

INSTANTIATE_TEST_SUITE_P(
    Closes, RootWindowCloseTest,
    testing::Values(
        CloseCase{"UpdaterCloseButton", L"", Before::kUpdaterStarted, How::kCloseButton},
        CloseCase{"UpdaterPostsClose", L"", Before::kUpdaterStarted, How::kPosted},
        CloseCase{"PreviewCloseButton",
                  L"--orvel-json-preview=exam --orvel-url-preview=https://www.orvelcorvane.com/",
                  Before::kPreview, How::kCloseButton},
        CloseCase{"StrictAllKeysAltF4", L"", Before::kStrictAllKeys, How::kCloseButton},
        CloseCase{"StrictPosted", L"", Before::kStrict, How::kPosted},
        CloseCase{"StrictEndTask", L"", Before::kStrict, How::kSent},
        CloseCase{"StrictPostedMultiThreadedLoop", L"--multi-threaded-message-loop",
                  Before::kStrict, How::kPosted},
        CloseCase{"ViewsStrictPosted", L"--use-views", Before::kStrict, How::kPosted},
        CloseCase{"ViewsStrictEndTask", L"--use-views", Before::kStrict, How::kSent}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

}  // namespace
