/*
 * Drives the simulated desktop through ordinary Win32 window calls and then checks the simulator's
 * records. It covers activation and focus moving between windows, z-order with top-most and owned
 * windows, monitors added and removed, the shell's task bar and start button as another process's
 * windows, display affinity, and menus, fonts and text drawing. Most tests create windows with the
 * fixture's Create and act on them with user32 and gdi32 calls. They then read what the simulator
 * logged, such as procedure calls, z-order, window info, fonts and drawn texts. CallsOf reads a
 * log that keeps growing, so a test clears it with ClearMessageLog before the step it wants to
 * count.
 */
#include <algorithm>
#include <vector>

#include "tests/platform/win/window_fixture.h"

namespace {

using DesktopTest = WindowTest;

// Filters the simulator's log of window-procedure calls down to one window and one message,
// keeping the logged order. Every matching call still in the log is returned, including those made
// while the window was created, unless the test cleared the log first.
std::vector<win_sim::MessageRecord> CallsOf(HWND hwnd, UINT message) {
  std::vector<win_sim::MessageRecord> calls;
  for (const auto& call : win_sim::ProcedureCalls()) {
    if (call.hwnd == hwnd && call.message == message) calls.push_back(call);
  }
  return calls;
}

TEST_F(DesktopTest, ActivationMovesBetweenWindows) {
  HWND a = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND b = Create(WS_OVERLAPPEDWINDOW);
  // Only a was created visible, so it holds activation while b stays hidden and inactive.
  EXPECT_EQ(GetActiveWindow(), a);
  // Clears the log so the WM_ACTIVATE and WM_KILLFOCUS counts below cover only the switch from a
  // to b, not the creation of either window.
  win_sim::ClearMessageLog();

  // SW_SHOWNA makes b visible but leaves activation with a; the SW_SHOW that follows is what moves
  // activation, foreground and focus to b.
  ShowWindow(b, SW_SHOWNA);  // shown without activation
  EXPECT_EQ(GetActiveWindow(), a);
  ShowWindow(b, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetForegroundWindow(), b);
  EXPECT_EQ(GetFocus(), b);
  // On a switch, each side's WM_ACTIVATE names the other window in lparam. a gets WA_INACTIVE in
  // the low word of wparam with b's handle, and b gets WA_ACTIVE with a's handle.
  auto deactivated = CallsOf(a, WM_ACTIVATE);
  ASSERT_EQ(deactivated.size(), 1u);
  EXPECT_EQ(LOWORD(deactivated[0].wparam), WA_INACTIVE);
  EXPECT_EQ(deactivated[0].lparam, reinterpret_cast<LPARAM>(b));
  auto activated = CallsOf(b, WM_ACTIVATE);
  ASSERT_EQ(activated.size(), 1u);
  EXPECT_EQ(LOWORD(activated[0].wparam), WA_ACTIVE);
  EXPECT_EQ(activated[0].lparam, reinterpret_cast<LPARAM>(a));
  // Losing activation also takes the keyboard focus from a, which it is told of once.
  EXPECT_EQ(CallsOf(a, WM_KILLFOCUS).size(), 1u);

  // A disabled window (a cover) does not take activation when shown.
  HWND cover = Create(WS_DISABLED | WS_BORDER);
  // SW_SHOWMAXIMIZED normally activates the window it shows, but WS_DISABLED keeps the cover from
  // taking activation, so b stays active while the cover becomes visible.
  ShowWindow(cover, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsWindowVisible(cover));
  EXPECT_EQ(GetActiveWindow(), b);

  // Destroying the active window activates the next of this process in z-order.
  DestroyWindow(b);
  EXPECT_EQ(GetActiveWindow(), a);
  // a already became active when b was destroyed; SetForegroundWindow then makes it the foreground
  // window as well.
  SetForegroundWindow(a);
  EXPECT_EQ(GetForegroundWindow(), a);
}

TEST_F(DesktopTest, TopMostWindowsLeadTheZOrder) {
  HWND main = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND other = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND shell_front = win_sim::StartButton();
  // Before any window is made top-most, the shell's start button is at the front of the z-order,
  // ahead of both windows this test created.
  EXPECT_EQ(win_sim::ZOrder().front(), shell_front);

  // With SWP_NOMOVE and SWP_NOSIZE the zero position and size arguments are ignored, so only the
  // top-most state and z position change.
  ASSERT_TRUE(SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0,
                           SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_TRUE(win_sim::GetWindowInfo(main)->topmost);
  EXPECT_EQ(win_sim::ZOrder().front(), main);
  // A normal window brought forward stays behind every top-most one.
  SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  auto z = win_sim::ZOrder();
  // Gives a window's index in the snapshot z, where 0 is frontmost. It reads z by reference, so
  // each later reassignment of z is what it measures.
  auto position = [&](HWND hwnd) { return std::find(z.begin(), z.end(), hwnd) - z.begin(); };
  // HWND_TOP brings other to the front of the non-top-most windows only, so the task bar stays
  // ahead of it.
  EXPECT_LT(position(win_sim::TaskBar()), position(other));

  // The top-most bit cannot be set through the extended style.
  SetWindowLongPtrW(other, GWL_EXSTYLE, WS_EX_TOPMOST);
  // Writing WS_EX_TOPMOST through GWL_EXSTYLE leaves the flag clear, while SetWindowPos with
  // HWND_TOPMOST did set it above.
  EXPECT_FALSE(win_sim::GetWindowInfo(other)->topmost);

  // Owned windows stay in front of their owner, top-most with it.
  HWND owned = Create(WS_POPUP | WS_VISIBLE, main);
  z = win_sim::ZOrder();
  EXPECT_LT(position(owned), position(main));
  EXPECT_TRUE(win_sim::GetWindowInfo(owned)->topmost);

  // HWND_NOTOPMOST clears the flag and moves main out of the top-most band, behind the task bar.
  SetWindowPos(main, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_FALSE(win_sim::GetWindowInfo(main)->topmost);
  z = win_sim::ZOrder();
  EXPECT_GT(position(main), position(win_sim::TaskBar()));
}

TEST_F(DesktopTest, MonitorsComeAndGo) {
  // The desktop starts with one monitor, the primary.
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
  // Placing the added monitor at x 1920 through 3200 makes the virtual screen span 0 to 3200,
  // which is why SM_CXVIRTUALSCREEN reads 3200. Its work area ends at 984 instead of the monitor's
  // bottom at 1024.
  HMONITOR right = win_sim::AddMonitor(RECT{1920, 0, 3200, 1024}, RECT{1920, 0, 3200, 984});
  HWND hwnd = Create(WS_OVERLAPPEDWINDOW);
  // The 400 by 300 window at x 2000 lies wholly within 1920 to 3200, so even MONITOR_DEFAULTTONULL
  // maps it to the added monitor.
  MoveWindow(hwnd, 2000, 100, 400, 300, TRUE);
  EXPECT_EQ(CallsOf(hwnd, WM_DISPLAYCHANGE).size(), 0u);  // made after the change
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
  EXPECT_EQ(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL), right);

  struct Seen {
    HMONITOR monitor;
    RECT rect;
  };
  std::vector<Seen> seen;
  // The captureless callback gets the vector through LPARAM, and returning TRUE lets enumeration
  // continue. The primary is listed first, so seen[0] is the primary and seen[1] the added
  // monitor.
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT rect, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<Seen>*>(data)->push_back(Seen{monitor, *rect});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].monitor, right);
  EXPECT_EQ(seen[1].rect.left, 1920);

  // With cbSize set to the extended size, GetMonitorInfoW also fills szDevice. The added monitor
  // is not the primary, so dwFlags is 0.
  MONITORINFOEXW info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetMonitorInfoW(right, &info));
  EXPECT_EQ(info.dwFlags, 0u);
  EXPECT_EQ(info.rcWork.bottom, 984);
  EXPECT_EQ(std::wstring(info.szDevice), L"\\\\.\\DISPLAY2");
  // The plain MONITORINFO size is accepted too. Point (0,0) lies on the primary, so
  // DEFAULTTOPRIMARY and the point lookup agree.
  MONITORINFO primary{};
  primary.cbSize = sizeof(primary);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary));
  EXPECT_EQ(primary.dwFlags, MONITORINFOF_PRIMARY);
  EXPECT_EQ(primary.rcWork.bottom, 1040);

  // Removing a monitor sends WM_DISPLAYCHANGE to existing windows. hwnd then lies on no monitor,
  // so DEFAULTTONULL gives null and DEFAULTTONEAREST falls back to the primary.
  ASSERT_TRUE(win_sim::RemoveMonitor(right));
  EXPECT_EQ(CallsOf(hwnd, WM_DISPLAYCHANGE).size(), 1u);
  EXPECT_EQ(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), seen[0].monitor);
  // cbSize is set again so the failure below comes from the removed handle, not from the structure
  // size.
  info.cbSize = sizeof(info);
  EXPECT_FALSE(GetMonitorInfoW(right, &info));
  EXPECT_FALSE(win_sim::RemoveMonitor(seen[0].monitor));  // the primary stays
}

TEST_F(DesktopTest, TaskBarBelongsToTheShell) {
  // The shell's windows can be found by class name. Shell_TrayWnd gives the task bar and Button
  // the start button, both owned by kShellProcessId rather than this process.
  HWND task_bar = FindWindowW(L"Shell_TrayWnd", nullptr);
  ASSERT_NE(task_bar, nullptr);
  EXPECT_EQ(task_bar, win_sim::TaskBar());
  EXPECT_EQ(FindWindowW(L"Button", nullptr), win_sim::StartButton());
  DWORD process = 0;
  GetWindowThreadProcessId(task_bar, &process);
  EXPECT_EQ(process, win_sim::kShellProcessId);
  EXPECT_NE(process, GetCurrentProcessId());

  HWND main = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // ShowWindow returns whether the window was visible before the call, not whether it succeeded.
  // Hiding the visible task bar returns TRUE, and showing it again while hidden returns FALSE.
  EXPECT_TRUE(ShowWindow(task_bar, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(task_bar));
  EXPECT_FALSE(ShowWindow(task_bar, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(task_bar));
  EXPECT_EQ(GetActiveWindow(), main);  // another process's window does not take activation
  // Another process's window can be shown and hidden from here but not destroyed; DestroyWindow
  // fails with ERROR_ACCESS_DENIED.
  EXPECT_FALSE(DestroyWindow(task_bar));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // Another program's "Button" in front is what a search by class finds first.
  win_sim::ForeignWindow other;
  other.class_name = L"Button";
  other.process_id = 777;
  other.ex_style = WS_EX_TOPMOST;
  // The foreign window is top-most, so it is ahead of the start button in z-order, and FindWindowW
  // returns the first match in that order.
  HWND other_button = win_sim::CreateForeignWindow(other);
  EXPECT_EQ(FindWindowW(L"Button", nullptr), other_button);

  win_sim::RemoveTaskBar();
  EXPECT_EQ(FindWindowW(L"Shell_TrayWnd", nullptr), nullptr);
}

TEST_F(DesktopTest, DisplayAffinityOnlyForOwnTopLevelWindows) {
  HWND main = Create(WS_OVERLAPPEDWINDOW);
  HWND child = Create(WS_CHILD, main);
  // Setting WDA_MONITOR on this process's own top-level window succeeds, and the value is stored
  // in the window info.
  ASSERT_TRUE(SetWindowDisplayAffinity(main, WDA_MONITOR));
  EXPECT_EQ(win_sim::GetWindowInfo(main)->display_affinity, WDA_MONITOR);

  struct Case {
    HWND hwnd;
    DWORD error;
  };
  // Each refused case has its own error. A child window gives an invalid parameter, another
  // process's window gives access denied, and a handle naming no window gives an invalid window
  // handle.
  const Case refused[] = {
      {child, ERROR_INVALID_PARAMETER},
      {win_sim::TaskBar(), ERROR_ACCESS_DENIED},
      {reinterpret_cast<HWND>(0x4321), ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const auto& c : refused) {
    // Clearing the error first means each expected code must come from this call, not be left over
    // from the previous case.
    SetLastError(0);
    EXPECT_FALSE(SetWindowDisplayAffinity(c.hwnd, WDA_MONITOR));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // WDA_NONE resets the affinity the same way it was set.
  ASSERT_TRUE(SetWindowDisplayAffinity(main, WDA_NONE));
  EXPECT_EQ(win_sim::GetWindowInfo(main)->display_affinity, WDA_NONE);
}

TEST_F(DesktopTest, MenusFontsAndPaintingAreRecorded) {
  // The HMENU argument is an arbitrary handle; GetMenu returns it unchanged, and SetMenu with null
  // clears it.
  HWND hwnd = CreateWindowExW(0, L"TestWindow", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                              reinterpret_cast<HMENU>(0x55), GetModuleHandleW(nullptr), nullptr);
  EXPECT_EQ(GetMenu(hwnd), reinterpret_cast<HMENU>(0x55));
  ASSERT_TRUE(SetMenu(hwnd, nullptr));
  EXPECT_EQ(GetMenu(hwnd), nullptr);

  HFONT font = CreateFontW(42, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_OUTLINE_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                           VARIABLE_PITCH, L"Segoe UI");
  PAINTSTRUCT paint;
  // EndPaint releases the DC that BeginPaint gave, so OutstandingDeviceContexts reads zero
  // afterwards. The old object is selected back before EndPaint so the created font is not left in
  // the DC when it is deleted.
  HDC dc = BeginPaint(hwnd, &paint);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  RECT client;
  GetClientRect(hwnd, &client);
  DrawTextW(dc, L"Please wait", -1, &client, DT_SINGLELINE | DT_CENTER);
  SelectObject(dc, old);
  EndPaint(hwnd, &paint);
  EXPECT_EQ(win_sim::OutstandingDeviceContexts(), 0);
  // DeleteObject marks the font record as deleted instead of dropping it, so Fonts() still lists
  // it with its creation arguments.
  EXPECT_TRUE(DeleteObject(font));

  auto fonts = win_sim::Fonts();
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[0].face, L"Segoe UI");
  EXPECT_EQ(fonts[0].height, 42);
  EXPECT_EQ(fonts[0].weight, FW_BOLD);
  EXPECT_TRUE(fonts[0].deleted);
  auto drawn = win_sim::DrawnTexts();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, L"Please wait");
  EXPECT_EQ(drawn[0].format, DT_SINGLELINE | DT_CENTER);

  // WM_SETFONT stores the handle on the window, and TRUE in lparam asks for a redraw.
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  EXPECT_EQ(win_sim::GetWindowInfo(hwnd)->font, font);
}

}  // namespace
