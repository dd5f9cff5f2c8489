/*
 * Drives the screen manager and the free lockdown functions over the simulated desktop:
 * registering its cover and message window classes, one hidden capture-excluded cover per
 * secondary monitor, single-window mode that hides the task bar and start button and restyles each
 * root window by role, maximising, capture affinity and the timed message window. Each test makes
 * the test's window and any others through the desktop fixture, then a manager, and reads window
 * state back from the simulation and log lines from a capture. Several tests forge or flood
 * messages from another thread to show the program's own windows ignore them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lockdown/orvel_screen_manager.h"
#include "lockdown/root_window_lockdown.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/sim/machine_sim.h"
#include "shell/foreign_message_log.h"
#include "tests/lockdown/screen/desktop_fixture.h"

namespace {

using orvel_test::DesktopTest;

// Whole style values the tests compare the main, other and captioned windows against, and the bits
// every cover must carry.
constexpr DWORD kCoverStyle = 0x0B800000;
constexpr DWORD kSingleStyle = 0x96080000;
constexpr DWORD kSecondStyle = 0x96C80000;
constexpr DWORD kNormalStyle = 0x10CF0000;
constexpr DWORD kCaptionedStyle = 0x10C80000;

// Window styles fit in 32 bits, so the LONG_PTR from GetWindowLongPtrW is narrowed to compare with
// the DWORD constants.
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class ScreenManagerTest : public DesktopTest {
 protected:
  // Each manager registers its window classes for the same module, which is why a second manager
  // in one test only logs failures.
  std::unique_ptr<OrvelScreenManager> MakeManager() {
    return std::make_unique<OrvelScreenManager>(GetModuleHandleW(nullptr));
  }
};

TEST_F(ScreenManagerTest, RegistersBothWindowClasses) {
  cef_sim::ScopedLogCapture log;
  auto screen = MakeManager();
  EXPECT_TRUE(log.Contains("Cover window class registered successfully (atom="));
  EXPECT_TRUE(log.Contains("Message window class registered successfully (atom="));

  WNDCLASSEXW cover = {};
  cover.cbSize = sizeof(cover);
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"OC_COVER_WIN", &cover));
  EXPECT_EQ(cover.style, CS_HREDRAW | CS_VREDRAW);
  EXPECT_EQ(cover.hbrBackground, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(2)));
  WNDCLASSEXW message = {};
  message.cbSize = sizeof(message);
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"OC_MESSAGE_WIN", &message));
  EXPECT_EQ(message.hbrBackground, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(16)));

  // A second manager in the same process cannot register them again: it only says so.
  auto second = MakeManager();
  // The failures are logged at error level with the system error code, and the second manager is
  // still built.
  EXPECT_TRUE(log.Contains("Failed to register 'cover' window class. Error: 1410",
                           cef_logging::LOGGING_ERROR));
  EXPECT_TRUE(log.Contains("Failed to register 'message' window class. Error: 1410",
                           cef_logging::LOGGING_ERROR));
}

// The default desktop has a single monitor and no secondary one, so no cover is made.
TEST_F(ScreenManagerTest, OneMonitorGetsNoCoverWindow) {
  CreateMainWindow();
  auto screen = MakeManager();
  screen->CreateCoverWindows();
  EXPECT_TRUE(screen->GetCoverWindows().empty());
  EXPECT_TRUE(win_sim::WindowsOfClass(L"OC_COVER_WIN").empty());
}

TEST_F(ScreenManagerTest, EachSecondaryMonitorGetsAHiddenCoverExcludedFromCapture) {
  HWND main = CreateMainWindow();
  // The right monitor's work area is 40 pixels shorter, yet the expected cover rect is the whole
  // monitor, so covers take monitor bounds; they come in enumeration order, right before left.
  const RECT right = {1920, 0, 3200, 1024};
  const RECT left = {-1280, 0, 0, 800};
  win_sim::AddMonitor(right, {1920, 0, 3200, 984});
  win_sim::AddMonitor(left, left);

  cef_sim::ScopedLogCapture log;
  auto screen = MakeManager();
  screen->CreateCoverWindows();
  ASSERT_EQ(screen->GetCoverWindows().size(), 2u);
  EXPECT_EQ(win_sim::WindowsOfClass(L"OC_COVER_WIN"), screen->GetCoverWindows());
  const RECT expected[] = {right, left};
  for (size_t i = 0; i < 2; ++i) {
    const win_sim::WindowInfo info = Info(screen->GetCoverWindows()[i]);
    EXPECT_EQ(info.style & kCoverStyle, kCoverStyle);
    EXPECT_FALSE(info.visible);
    EXPECT_EQ(info.owner, main);
    EXPECT_EQ(info.display_affinity, WDA_MONITOR);
    EXPECT_TRUE(SameRect(info.rect, expected[i]));
  }
  // Geometry is logged as width and height: 3200 − 1920 = 1280 by 1024 for the right monitor, 0 −
  // (−1280) = 1280 by 800 for the left.
  EXPECT_TRUE(
      log.Contains("Primary Monitor: \\\\.\\DISPLAY1 - hMonitor [", cef_logging::LOGGING_ERROR));
  EXPECT_TRUE(log.Contains("] x: 1920 y: 0 width: 1280 height: 1024", cef_logging::LOGGING_ERROR));
  EXPECT_TRUE(log.Contains("] x: -1280 y: 0 width: 1280 height: 800", cef_logging::LOGGING_ERROR));
  EXPECT_EQ(log.Count("OrvelScreenManager::AddCoverWindow: coverWindow ["), 2u);

  // The handles are copied out first, since the manager cannot be asked for them once destroyed.
  const std::vector<HWND> covers = screen->GetCoverWindows();
  screen.reset();
  for (HWND cover : covers) EXPECT_FALSE(IsWindow(cover)) << "the destructor destroys the covers";
}

// With the cover class unregistered the first CreateWindow fails and the enumeration stops, so
// only one monitor line is logged though two secondary monitors exist.
TEST_F(ScreenManagerTest, FailedCoverStopsTheEnumeration) {
  CreateMainWindow();
  win_sim::AddMonitor({1920, 0, 3840, 1080}, {1920, 0, 3840, 1080});
  win_sim::AddMonitor({3840, 0, 5760, 1080}, {3840, 0, 5760, 1080});
  auto screen = MakeManager();
  UnregisterClassW(L"OC_COVER_WIN", GetModuleHandleW(nullptr));
  cef_sim::ScopedLogCapture log;
  screen->CreateCoverWindows();
  EXPECT_TRUE(screen->GetCoverWindows().empty());
  EXPECT_EQ(log.Count("CreateWindow for cover FAILED with error 1407"), 1u);
  EXPECT_EQ(log.Count("CreateWindow(Cover) Monitor: "), 1u) << "the enumeration stopped";
}

TEST_F(ScreenManagerTest, SingleWindowModeCoversTheScreenAndHidesTheTaskBar) {
  HWND main = CreateMainWindow();
  win_sim::AddMonitor({1920, 0, 3840, 1080}, {1920, 0, 3840, 1080});
  auto screen = MakeManager();
  screen->CreateCoverWindows();
  ASSERT_EQ(screen->GetCoverWindows().size(), 1u);
  HWND cover = screen->GetCoverWindows()[0];

  // Entering the mode hides task bar and start button, shows the cover maximised, and stretches
  // the main window over the primary monitor, 0,0,1920,1080.
  screen->SetSingleWindow(true);
  EXPECT_FALSE(Info(win_sim::TaskBar()).visible);
  EXPECT_FALSE(Info(win_sim::StartButton()).visible);
  EXPECT_TRUE(Info(cover).visible);
  EXPECT_EQ(Info(cover).show_command, SW_SHOWMAXIMIZED);
  EXPECT_EQ(StyleOf(main), kSingleStyle);
  EXPECT_TRUE(SameRect(Info(main).rect, RECT{0, 0, 1920, 1080}));

  {
    cef_sim::ScopedLogCapture log;
    // A request for the mode already set only logs and returns, so the task bar is not touched
    // again.
    screen->SetSingleWindow(true);
    EXPECT_TRUE(log.Contains("SetSingleWindow already set to [true]"));
    EXPECT_FALSE(log.Contains("ShowTaskBar"));
  }

  // Leaving the mode restores the normal style with a 1024×768 client area whose top-left is the
  // screen origin, so the frame starts at a negative x.
  screen->SetSingleWindow(false);
  EXPECT_TRUE(Info(win_sim::TaskBar()).visible);
  EXPECT_TRUE(Info(win_sim::StartButton()).visible);
  EXPECT_FALSE(Info(cover).visible);
  EXPECT_EQ(StyleOf(main), kNormalStyle);
  RECT client = {};
  GetClientRect(main, &client);
  EXPECT_EQ(client.right - client.left, 1024);
  EXPECT_EQ(client.bottom - client.top, 768);
  POINT origin = {0, 0};
  ClientToScreen(main, &origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  EXPECT_LT(Info(main).rect.left, 0) << "the frame lies left of the screen";
}

// A window opened beside the test's follows every change of mode in a form of its own, which
// keeps its close button; the updater's captioned form is the test's window's alone.
TEST_F(ScreenManagerTest, EveryRootWindowFollowsTheModeInTheFormOfItsRole) {
  HWND main = CreateMainWindow();
  HWND other = CreateOtherWindow();
  auto screen = MakeManager();
  // Both the test's window and the other root window must cover the full screen from the system
  // metrics, each with its role's style.
  const RECT screen_rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  auto expect_single = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(StyleOf(main), kSingleStyle);
    EXPECT_EQ(StyleOf(other), kSecondStyle);
    for (HWND window : {main, other}) EXPECT_TRUE(SameRect(Info(window).rect, screen_rect));
  };

  screen->SetSingleWindow(true);
  expect_single("single-window mode");
  // The captioned form applies to the test's window only; the other window keeps its single-window
  // style.
  screen->ShowCaptionedMaximized();
  EXPECT_EQ(StyleOf(main) & ~WS_MAXIMIZE, kCaptionedStyle);
  EXPECT_EQ(StyleOf(other), kSecondStyle);

  // Leaving gives every root window the normal style and a 1024×768 client area, and entering
  // again restores both role styles, so the change can be repeated.
  screen->SetSingleWindow(false);
  for (HWND window : {main, other}) {
    EXPECT_EQ(StyleOf(window), kNormalStyle);
    RECT client = {};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 1024);
    EXPECT_EQ(client.bottom - client.top, 768);
  }
  screen->SetSingleWindow(true);
  expect_single("single-window mode again");
}

// A root window made while single-window mode is on is top-most and takes the form of its role at
// once; made while it is off, it keeps the form it was made with.
TEST_F(ScreenManagerTest, ANewRootWindowTakesTheFormOfItsRole) {
  auto screen = MakeManager();
  HWND main = CreateMainWindow();
  HWND made_out_of_mode = CreateOtherWindow();
  const DWORD made_style = StyleOf(made_out_of_mode);
  // Out of single-window mode, locking down only makes the new window top-most and leaves its
  // style as made.
  LockDownNewRootWindow(made_out_of_mode);
  EXPECT_EQ(StyleOf(made_out_of_mode), made_style);
  EXPECT_TRUE(Info(made_out_of_mode).topmost);

  screen->SetSingleWindow(true);
  HWND other = CreateOtherWindow();
  // In the mode, the other window gets the second-window style and the test's window the single
  // style, so the form follows the role, not the order of creation.
  LockDownNewRootWindow(other);
  EXPECT_TRUE(Info(other).topmost);
  EXPECT_EQ(StyleOf(other), kSecondStyle);
  LockDownNewRootWindow(main);
  EXPECT_EQ(StyleOf(main), kSingleStyle);
}

// When a window opened beside the test's goes, the test's window comes in front once that
// window's destruction is over. When the test's window goes, every other window is asked to close,
// and none is brought in front in its place while its page closes it.
TEST_F(ScreenManagerTest, AWindowGoingBringsTheTestsWindowInFrontOrClosesTheOthers) {
  auto screen = MakeManager();
  HWND main = CreateMainWindow();
  CreateOtherWindow();
  HWND front = CreateOtherWindow();
  SetForegroundWindow(front);

  // With false (a window beside the test's has gone) the foreground stays put until RunUntilIdle
  // runs pending tasks; then the test's window is foreground and first in Z order, and no window
  // is asked to close.
  OnRootWindowGone(false);
  EXPECT_EQ(GetForegroundWindow(), front) << "not inside the going window's destruction";
  cef_sim::RunUntilIdle();
  EXPECT_EQ(GetForegroundWindow(), main);
  EXPECT_EQ(win_sim::ZOrder().front(), main);
  for (const auto& window : root_windows_) EXPECT_TRUE(window->closes.empty());

  // The other windows are kept from destroying themselves on close, so they stay to record close
  // requests and to be candidates for the foreground.
  for (size_t i = 1; i < root_windows_.size(); ++i) root_windows_[i]->destroy_on_close = false;
  root_windows_.front()->ReportDestroyed();  // the test's window
  // True means the test's window went: each remaining window gets exactly one close request, with
  // false.
  OnRootWindowGone(true);
  for (size_t i = 1; i < root_windows_.size(); ++i) {
    EXPECT_EQ(root_windows_[i]->closes, std::vector<bool>{false}) << "its page is asked once";
  }
  // Once the test's window is gone, a later notice about another window must not bring any
  // remaining window in front in its place.
  SetForegroundWindow(front);
  OnRootWindowGone(false);  // as when one of them has gone
  cef_sim::RunUntilIdle();
  EXPECT_EQ(GetForegroundWindow(), front) << "another window was brought in front as the test's";
}

// No window takes the test's window's form once it has gone: neither one made while no other is
// open nor one still open at a change of mode.
TEST_F(ScreenManagerTest, AfterTheTestsWindowHasGoneNoWindowTakesItsForm) {
  auto screen = MakeManager();
  CreateMainWindow();
  HWND other = CreateOtherWindow();
  root_windows_[1]->destroy_on_close = false;  // its page keeps it a while
  screen->SetSingleWindow(true);
  root_windows_.front()->ReportDestroyed();  // the test's window
  // Mode changes after the test's window has gone leave the remaining window in the second-window
  // style instead of giving it the single style.
  screen->SetSingleWindow(false);
  screen->SetSingleWindow(true);
  EXPECT_EQ(StyleOf(other), kSecondStyle);

  root_windows_[1]->ReportDestroyed();
  // Even with no root window open, a newly made window gets the second-window style and is
  // top-most.
  HWND late = CreateOtherWindow();  // made while no root window is open
  LockDownNewRootWindow(late);
  EXPECT_EQ(StyleOf(late), kSecondStyle);
  EXPECT_TRUE(Info(late).topmost);
}

TEST_F(ScreenManagerTest, LeavingSingleWindowModeFirstOnlyLogs) {
  HWND main = CreateMainWindow();
  const win_sim::WindowInfo before = Info(main);
  auto screen = MakeManager();
  cef_sim::ScopedLogCapture log;
  // Leaving a mode never entered logs the request and that it is already off; the window was made
  // with WS_VISIBLE, so its style is unchanged.
  screen->SetSingleWindow(false);
  EXPECT_TRUE(log.Contains("SetSingleWindow single_window: false"));
  EXPECT_TRUE(log.Contains("SetSingleWindow already set to [false]"));
  EXPECT_EQ(StyleOf(main), before.style | WS_VISIBLE);
  EXPECT_TRUE(Info(win_sim::TaskBar()).visible);
}

TEST_F(ScreenManagerTest, TaskBarIsShownAgainOnlyWhenHidden) {
  auto screen = MakeManager();
  cef_sim::ScopedLogCapture log;
  screen->ShowTaskBar(true);
  EXPECT_TRUE(log.Contains("ShowTaskBar show: 1 taskbar_visible: 1"));
  // A show command of −1 means no ShowWindow was recorded: showing an already visible task bar
  // does nothing, while showing a hidden one uses SW_SHOW.
  EXPECT_EQ(Info(win_sim::TaskBar()).show_command, -1) << "nothing shown when already visible";
  screen->ShowTaskBar(false);
  EXPECT_FALSE(Info(win_sim::TaskBar()).visible);
  screen->ShowTaskBar(true);
  EXPECT_TRUE(Info(win_sim::TaskBar()).visible);
  EXPECT_EQ(Info(win_sim::TaskBar()).show_command, SW_SHOW);
}

TEST_F(ScreenManagerTest, AnotherProgramsButtonIsLeftAlone) {
  win_sim::RemoveTaskBar();
  win_sim::ForeignWindow tray;
  tray.class_name = L"Shell_TrayWnd";
  HWND taskbar = win_sim::CreateForeignWindow(tray);
  win_sim::ForeignWindow other;
  other.class_name = L"Button";
  other.title = L"OK";
  other.process_id = 777;
  HWND button = win_sim::CreateForeignWindow(other);

  auto screen = MakeManager();
  // The tray window is found by its class and hidden; the button of process 777 is neither hidden
  // nor shown, as its −1 show command confirms.
  screen->ShowTaskBar(false);
  EXPECT_FALSE(Info(taskbar).visible);
  EXPECT_TRUE(Info(button).visible);
  EXPECT_EQ(Info(button).show_command, -1);
}

TEST_F(ScreenManagerTest, MissingTaskBarStillGivesTheWindowItsMode) {
  win_sim::RemoveTaskBar();
  HWND main = CreateMainWindow();
  auto screen = MakeManager();
  cef_sim::ScopedLogCapture log;
  // With no task bar, hiding it still logs it as visible, yet the window's style and full-screen
  // rect change anyway.
  screen->SetSingleWindow(true);
  EXPECT_TRUE(log.Contains("ShowTaskBar show: 0 taskbar_visible: 1"));
  EXPECT_EQ(StyleOf(main), kSingleStyle);
  const RECT screen_rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  EXPECT_TRUE(SameRect(Info(main).rect, screen_rect));

  screen->SetSingleWindow(false);
  EXPECT_EQ(StyleOf(main), kNormalStyle);
  EXPECT_FALSE(SameRect(Info(main).rect, screen_rect));
}

TEST_F(ScreenManagerTest, MaximisedStateFollowsRequests) {
  HWND main = CreateMainWindow();
  auto screen = MakeManager();
  cef_sim::ScopedLogCapture log;
  // A request matching the current state only logs it; a change goes through ShowWindow with
  // SW_SHOWMAXIMIZED or SW_SHOWNORMAL.
  screen->SetMaximized(false);
  EXPECT_TRUE(log.Contains("SetMaximized requested: 0, current state:: 0"));
  EXPECT_FALSE(IsZoomed(main)) << "a restore when not maximised changes nothing";
  screen->SetMaximized(true);
  EXPECT_TRUE(IsZoomed(main));
  EXPECT_EQ(Info(main).show_command, SW_SHOWMAXIMIZED);
  screen->SetMaximized(true);
  EXPECT_TRUE(log.Contains("SetMaximized requested: 1, current state:: 1"));
  screen->SetMaximized(false);
  EXPECT_FALSE(IsZoomed(main));
  EXPECT_EQ(Info(main).show_command, SW_SHOWNORMAL);
}

TEST_F(ScreenManagerTest, CaptionedMaximisedWindowForTheUpdater) {
  HWND main = CreateMainWindow();
  auto screen = MakeManager();
  screen->ShowCaptionedMaximized();
  EXPECT_EQ(StyleOf(main) & ~WS_MAXIMIZE, kCaptionedStyle);
  EXPECT_TRUE(IsZoomed(main));
}

TEST_F(ScreenManagerTest, TopMostWithoutMenu) {
  HWND main = CreateMainWindow();
  // Top-most puts the main window first in the Z order, and RemoveMenuBar leaves it without a
  // menu.
  SetTopMost();
  RemoveMenuBar();
  EXPECT_TRUE(Info(main).topmost);
  EXPECT_EQ(win_sim::ZOrder().front(), main);
  EXPECT_EQ(GetMenu(main), nullptr);
}

TEST_F(ScreenManagerTest, PrimaryWorkAreaIsTheFirstMonitorsWorkArea) {
  // The default desktop's one 1920×1080 monitor has a work area ending at y 1040.
  EXPECT_TRUE(SameRect(GetPrimaryWorkArea(), RECT{0, 0, 1920, 1040}));
}

// Without the monitor's information the whole virtual screen is the area, here two monitors side
// by side with the second one higher.
TEST_F(ScreenManagerTest, PrimaryWorkAreaFallsBackToTheVirtualScreen) {
  win_sim::AddMonitor(RECT{1920, -200, 3200, 824}, RECT{1920, -200, 3200, 824});
  win_sim::FailSystemFunction("GetMonitorInfoW", ERROR_INVALID_HANDLE);
  // The union of 0,0,1920,1080 and 1920,−200,3200,824 is 0,−200,3200,1080: the second monitor
  // gives the top and right edges, the first the bottom.
  EXPECT_TRUE(SameRect(GetPrimaryWorkArea(), RECT{0, -200, 3200, 1080}));
}

TEST_F(ScreenManagerTest, CaptureAffinityOnTheMainWindow) {
  HWND main = CreateMainWindow();
  cef_sim::ScopedLogCapture log;
  // Excluding sets WDA_MONITOR on the active root window, and including sets WDA_NONE.
  EXPECT_TRUE(SetMainWindowCaptureAffinity(true));
  EXPECT_EQ(Info(main).display_affinity, WDA_MONITOR);
  EXPECT_TRUE(log.Contains("Capture affinity set. Exclude: [1]"));
  EXPECT_TRUE(SetMainWindowCaptureAffinity(false));
  EXPECT_EQ(Info(main).display_affinity, WDA_NONE);

  // Child windows and windows of other processes cannot be excluded.
  HWND child = CreateWindowExW(0, L"OrvelTestMain", L"", WS_CHILD, 0, 0, 10, 10, main, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  // A child window and another process's window are refused, and the failure is logged at error
  // level.
  EXPECT_FALSE(SetCaptureAffinity(child, true));
  EXPECT_FALSE(SetCaptureAffinity(win_sim::TaskBar(), true));
  EXPECT_TRUE(log.Contains("SetWindowDisplayAffinity failed. Exclude: [1] --- Error: ",
                           cef_logging::LOGGING_ERROR));
}

TEST_F(ScreenManagerTest, WithoutAnActiveWindowOnlyFlagsAndTaskBarChange) {
  auto screen = MakeManager();
  cef_sim::ScopedLogCapture log;
  // With no main window, affinity fails and ShowMessage cannot read a window rect, so it falls
  // back to GetClientRect and centres the 580×160 window on 0,0, giving −290,−80,290,80.
  EXPECT_FALSE(SetMainWindowCaptureAffinity(true));
  EXPECT_TRUE(log.Contains("SetWindowDisplayAffinity failed.", cef_logging::LOGGING_ERROR));
  screen->SetSingleWindow(true);
  EXPECT_FALSE(Info(win_sim::TaskBar()).visible);
  screen->ShowMessage(L"Hello");
  const std::vector<HWND> messages = win_sim::WindowsOfClass(L"OC_MESSAGE_WIN");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(SameRect(Info(messages[0]).rect, RECT{-290, -80, 290, 80}));
  EXPECT_TRUE(log.Contains("ShowMessage: GetWindowRect failed; using fallback GetClientRect.",
                           cef_logging::LOGGING_WARNING));
}

TEST_F(ScreenManagerTest, MessageWindowIsCentredAndGoesAfterTwoSeconds) {
  HWND main = CreateMainWindow();  // 100,100 800x600
  auto screen = MakeManager();
  screen->ShowMessage(L"Update started");
  const std::vector<HWND> messages = win_sim::WindowsOfClass(L"OC_MESSAGE_WIN");
  ASSERT_EQ(messages.size(), 1u);
  HWND message = messages[0];
  const win_sim::WindowInfo info = Info(message);
  // The 580×160 window is centred on the main window's centre (100 + 400, 100 + 300) = (500, 400),
  // giving 210,320,790,480; it is a top-most tool window with no owner.
  EXPECT_TRUE(SameRect(info.rect, RECT{210, 320, 790, 480}));
  EXPECT_EQ(info.ex_style & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  EXPECT_TRUE(info.visible);
  EXPECT_EQ(info.owner, nullptr);
  (void)main;

  const std::vector<win_sim::FontRecord> fonts = win_sim::Fonts();
  ASSERT_FALSE(fonts.empty());
  // The latest font created is the message's; its deletion is checked once the window goes.
  EXPECT_EQ(fonts.back().face, L"Segoe UI");
  EXPECT_EQ(fonts.back().height, 42);
  EXPECT_EQ(fonts.back().weight, FW_BOLD);

  SendMessageW(message, WM_PAINT, 0, 0);
  const std::vector<win_sim::DrawnText> texts = win_sim::DrawnTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().text, L"Update started");
  EXPECT_EQ(texts.back().format, static_cast<UINT>(DT_SINGLELINE | DT_CENTER));

  // The window lives exactly two seconds: at 1999 ms it still exists, and at 2000 the pumped timer
  // message destroys it and deletes its font.
  win_sim::AdvanceClock(1999);
  PumpMessages();
  EXPECT_TRUE(IsWindow(message));
  win_sim::AdvanceClock(1);
  PumpMessages();
  EXPECT_FALSE(IsWindow(message));
  EXPECT_TRUE(win_sim::Fonts().back().deleted);
}

// Another program tells the message window to close or forges its destroy messages, from a
// thread of its own: it stays, still draws its text, and goes with its timer.
TEST_F(ScreenManagerTest, MessageWindowEndsOnlyWithItsTimer) {
  CreateMainWindow();
  auto screen = MakeManager();
  screen->ShowMessage(L"Update started");
  const std::vector<HWND> messages = win_sim::WindowsOfClass(L"OC_MESSAGE_WIN");
  ASSERT_EQ(messages.size(), 1u);
  HWND message = messages[0];
  std::atomic<bool> done{false};
  std::thread other([&] {
    for (UINT forged : {WM_CLOSE, WM_DESTROY, WM_NCDESTROY}) SendMessageW(message, forged, 0, 0);
    SendMessageW(message, WM_SYSCOMMAND, SC_CLOSE, 0);
    PostMessageW(message, WM_DESTROY, 0, 0);
    PostMessageW(message, WM_CLOSE, 0, 0);
    done = true;
  });
  MSG msg;
  // Peeking runs what the other thread sends to this one.
  while (!done) PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  other.join();
  // Pumping also runs the posted destroy and close; the window must survive every forged message
  // and still paint its text.
  PumpMessages();
  ASSERT_TRUE(IsWindow(message));
  SendMessageW(message, WM_PAINT, 0, 0);
  ASSERT_FALSE(win_sim::DrawnTexts().empty());
  EXPECT_EQ(win_sim::DrawnTexts().back().text, L"Update started");

  // Only its own timer ends the window.
  win_sim::AdvanceClock(2000);
  PumpMessages();
  EXPECT_FALSE(IsWindow(message));
  EXPECT_TRUE(win_sim::Fonts().back().deleted);
}

// Another program posts the windows the program keeps for itself (a cover, the update message)
// what would close, minimise or move them, as fast as it can: each stays as it was, and each kind
// of message writes its first with its details, then counts, not a line each (the clock stands
// still here: the first line, and the total once the program's end ends the flood).
TEST_F(ScreenManagerTest, AFloodToTheWindowsTheProgramKeepsIsRefusedEachTimeWithBoundedLines) {
  // The flood size is also the total the closing summary line must report.
  constexpr int kFlood = 1000;
  CreateMainWindow();
  win_sim::AddMonitor({1920, 0, 3840, 1080}, {1920, 0, 3840, 1040});
  auto screen = MakeManager();
  screen->CreateCoverWindows();
  ASSERT_EQ(screen->GetCoverWindows().size(), 1u);
  screen->ShowMessage(L"Update started");
  ASSERT_EQ(win_sim::WindowsOfClass(L"OC_MESSAGE_WIN").size(), 1u);
  const HWND cover = screen->GetCoverWindows()[0];
  const HWND message = win_sim::WindowsOfClass(L"OC_MESSAGE_WIN")[0];
  constexpr char kClosed[] = "Ignored WM_CLOSE to a window the program ends itself";
  constexpr char kCommanded[] = "Cover windows: ignoring system command";
  // Each case posts one message kFlood times from another thread, then checks the window's style,
  // rect and visibility are unchanged.
  const struct {
    const char* name;
    HWND window;
    UINT message;
    WPARAM wparam;
    const char* kind;     // how each line of the flood begins
    const char* details;  // what only its first line adds
  } cases[] = {
      {"a cover minimised", cover, WM_SYSCOMMAND, SC_MINIMIZE, kCommanded, " 0xf020 to window ["},
      {"a cover moved", cover, WM_SYSCOMMAND, SC_MOVE | 0x2, kCommanded, " 0xf012 to window ["},
      {"a cover closed", cover, WM_CLOSE, 0, kClosed, ": window ["},
      {"the message closed from its menu", message, WM_SYSCOMMAND, SC_CLOSE, kClosed,
       ": window ["},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Flushing first ends any flood left from the previous case, so its summary cannot land in
    // this case's capture.
    client::ForeignMessageLog::FlushAll();
    const win_sim::WindowInfo before = Info(c.window);
    cef_sim::ScopedLogCapture log;
    std::thread([&c] {
      for (int i = 0; i < kFlood; ++i) EXPECT_TRUE(PostMessageW(c.window, c.message, c.wparam, 0));
    }).join();
    PumpMessages();

    ASSERT_TRUE(IsWindow(c.window));
    const win_sim::WindowInfo after = Info(c.window);
    EXPECT_EQ(after.style, before.style);
    EXPECT_TRUE(SameRect(after.rect, before.rect));
    EXPECT_EQ(after.visible, before.visible);
    EXPECT_TRUE(log.Contains(std::string(c.kind) + c.details, cef_logging::LOGGING_WARNING));
    // The flood writes one line of its kind, the one with details; flushing adds a single summary
    // with the total, making two.
    EXPECT_EQ(log.Count(c.kind), 1u);
    client::ForeignMessageLog::FlushAll();
    EXPECT_TRUE(log.Contains(std::string(c.kind) + ": the flood ended after " +
                             std::to_string(kFlood) + " message(s)"));
    EXPECT_EQ(log.Count(c.kind), 2u);
  }
}

TEST_F(ScreenManagerTest, MessageWindowThatCannotBeMadeIsLoggedAndLeavesNothing) {
  CreateMainWindow();
  auto screen = MakeManager();
  UnregisterClassW(L"OC_MESSAGE_WIN", GetModuleHandleW(nullptr));
  cef_sim::ScopedLogCapture log;
  screen->ShowMessage(L"Update started");
  // With the class unregistered, creation fails once, is logged with the error, and no message
  // window remains.
  EXPECT_EQ(log.Count("ShowMessage: Could not create message window. Error: 1407"), 1u);
  EXPECT_TRUE(win_sim::WindowsOfClass(L"OC_MESSAGE_WIN").empty());
}

TEST_F(ScreenManagerTest, TeardownDestroysTheCoverWindowsThenLogs) {
  CreateMainWindow();
  win_sim::AddMonitor({1920, 0, 3840, 1080}, {1920, 0, 3840, 1080});
  auto screen = MakeManager();
  screen->CreateCoverWindows();
  ASSERT_EQ(screen->GetCoverWindows().size(), 1u);
  HWND cover = screen->GetCoverWindows()[0];
  cef_sim::ScopedLogCapture log;
  // Destroying the manager destroys its cover and then logs teardown completion exactly once.
  screen.reset();
  EXPECT_FALSE(IsWindow(cover));
  EXPECT_EQ(log.Count("OrvelScreenManager Teardown Complete"), 1u);
}

}  // namespace
