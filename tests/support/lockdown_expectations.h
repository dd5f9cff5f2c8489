// What the student sees of the lockdown, read back from the simulated desktop: the invariant that
// every window of the program is inside it, checked the same way by every test that runs the
// program.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "config/permissive_mode.h"
#include "platform/cef/sim/network_log.h"
#include "platform/cef/sim/views_sim.h"
#include "platform/win/processthreadsapi.h"
#include "platform/win/sim/keyboard_sim.h"
#include "platform/win/sim/runtime_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/processthreadsapi.h"
#include "platform/win/windows.h"

namespace orvel_test {

// The native root windows' class (the library's string resource 101).
inline constexpr wchar_t kRootWindowClass[] = L"ORVELCORVANE";
// In single-window mode, the test's window: a visible pop-up over the whole screen, no caption, no
// frame.
inline constexpr LONG_PTR kSingleWindowStyle = 0x96080000;
// In single-window mode, every other window of the program: the same pop-up with a caption whose
// only button is close (no minimise or maximise box, no sizing frame).
inline constexpr LONG_PTR kSecondWindowStyle = 0x96C80000;

// Each of `windows` (there is at least one: `main`, the test's window) is shown, top-most and not
// minimised, and excluded from capture exactly in strict mode; the mode flag agrees. In
// single-window mode each covers the screen, `main` in the single-window form and any other in the
// form with its close button; out of it each is an ordinary captioned window.
inline void ExpectWindowsLockedDown(const std::vector<HWND>& windows, HWND main, bool strict,
                                    bool single_window = true) {
  EXPECT_NE(std::find(windows.begin(), windows.end(), main), windows.end())
      << "the program keeps the test's window";
  for (HWND window : windows) {
    SCOPED_TRACE(::testing::Message() << (window == main ? "the test's window " : "window ")
                                      << window);
    const auto info = win_sim::GetWindowInfo(window);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->topmost);
    EXPECT_TRUE(info->visible);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(info->display_affinity, strict ? WDA_MONITOR : WDA_NONE);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    if (single_window) {
      EXPECT_EQ(style, window == main ? kSingleWindowStyle : kSecondWindowStyle);
      RECT rect = {};
      GetWindowRect(window, &rect);
      EXPECT_EQ(rect.left, 0);
      EXPECT_EQ(rect.top, 0);
      EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN)) << "covers the screen";
      EXPECT_EQ(rect.bottom, GetSystemMetrics(SM_CYSCREEN)) << "covers the screen";
    } else {
      EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
    }
  }
  EXPECT_EQ(ReadFlag(PermissiveModeFlag()), !strict);
}

// The same for every root window of the program, native and Views windows alike, with the
// windows a Views window shows beside its own; the oldest is the test's. On the engine's UI thread.
inline void ExpectEveryRootWindowLockedDown(bool strict, bool single_window = true) {
  std::vector<HWND> windows = win_sim::WindowsOfClass(kRootWindowClass);
  const std::vector<HWND> views_windows = cef_sim::ViewsWindowHandles();
  windows.insert(windows.end(), views_windows.begin(), views_windows.end());
  ExpectWindowsLockedDown(windows, windows.empty() ? nullptr : windows.front(), strict,
                          single_window);
}

// The program's root window in front of the others (every root window is top-most), or null.
inline HWND FrontRootWindow() {
  const std::vector<HWND> roots = win_sim::WindowsOfClass(kRootWindowClass);
  for (HWND window : win_sim::ZOrder()) {
    if (std::find(roots.begin(), roots.end(), window) != roots.end()) return window;
  }
  return nullptr;
}

// `window` is in front of the program's other root windows, in the foreground and active.
inline void ExpectInFront(HWND window, const std::string& when) {
  SCOPED_TRACE(when);
  EXPECT_EQ(FrontRootWindow(), window);
  EXPECT_EQ(GetForegroundWindow(), window);
  EXPECT_EQ(GetActiveWindow(), window);
}

// True when Alt+Tab, typed now, reaches the system.
inline bool AltTabPasses() {
  for (const win_sim::KeyRecord& key : win_sim::TypeChord({VK_MENU, VK_TAB})) {
    if (key.vk == VK_TAB && !key.up) return !key.swallowed;
  }
  return false;
}

// The desktop as the student had it, once the program has left its entry point however it left:
// the task bar and the Start button show, no monitor stays covered, capture detection has ended
// and no keyboard hook filters the keys (Alt+Tab, typed now, reaches the system).
inline void ExpectDesktopGivenBack() {
  EXPECT_TRUE(win_sim::Hooks().empty()) << "the keyboard filter's hook is still installed";
  EXPECT_TRUE(AltTabPasses()) << "Alt+Tab is still swallowed";
  for (HWND shell_window : {win_sim::TaskBar(), win_sim::StartButton()}) {
    const auto info = win_sim::GetWindowInfo(shell_window);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->visible) << "the task bar is shown again";
  }
  EXPECT_TRUE(win_sim::WindowsOfClass(L"OC_COVER_WIN").empty()) << "a monitor stays covered";
  for (win_sim::RuntimeEvent event :
       {win_sim::RuntimeEvent::kIsInputRedirectedChanged, win_sim::RuntimeEvent::kVisibilityChanged,
        win_sim::RuntimeEvent::kCapturingChanged}) {
    EXPECT_TRUE(win_sim::RegisteredTokens(event).empty()) << "capture detection still runs";
    EXPECT_EQ(win_sim::RemovedTokens(event).size(), 1u);
  }
}

// Every window the program made is gone: root, cover and message windows, the engine's.
inline void ExpectNoWindowOfTheProgram() {
  for (const win_sim::WindowInfo& window : win_sim::AllWindows()) {
    EXPECT_NE(window.process_id, GetCurrentProcessId())
        << "a window of the program is left: " << window.class_name;
  }
}

// True when a request to an address that starts with `prefix` left the engine.
inline bool RequestLeftFor(std::string_view prefix) {
  for (const cef_sim::SentRequest& request : cef_sim::SentRequests()) {
    if (request.url.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace orvel_test
