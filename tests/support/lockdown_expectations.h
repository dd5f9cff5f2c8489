// What the student sees of the lockdown, read back from the simulated desktop: the invariant that
// every window of the program is inside it, checked the same way by every test that runs the
// program.
#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "config/permissive_mode.h"
#include "platform/cef/sim/network_log.h"
#include "platform/cef/sim/views_sim.h"
#include "platform/win/sim/keyboard_sim.h"
#include "platform/win/sim/runtime_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"

namespace orvel_test {

// The native root windows' class (the library's string resource 101).
inline constexpr wchar_t kRootWindowClass[] = L"ORVELCORVANE";
// A root window's style in single-window mode: a visible pop-up, no caption, no frame.
inline constexpr LONG_PTR kSingleWindowStyle = 0x96080000;

// Each of `windows` (there is at least one) is shown, top-most and not minimised, has the
// single-window form and is excluded from capture exactly in strict mode; the mode flag agrees.
inline void ExpectWindowsLockedDown(const std::vector<HWND>& windows, bool strict) {
  EXPECT_FALSE(windows.empty()) << "the program keeps its window";
  for (HWND window : windows) {
    const auto info = win_sim::GetWindowInfo(window);
    ASSERT_TRUE(info) << window;
    EXPECT_TRUE(info->topmost) << window;
    EXPECT_TRUE(info->visible) << window;
    EXPECT_FALSE(IsIconic(window)) << window;
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE), kSingleWindowStyle) << window;
    EXPECT_EQ(info->display_affinity, strict ? WDA_MONITOR : WDA_NONE) << window;
  }
  EXPECT_EQ(ReadFlag(PermissiveModeFlag()), !strict);
}

// The same for every root window of the program, native and Views windows alike, with the
// windows a Views window shows beside its own. On the engine's UI thread.
inline void ExpectEveryRootWindowLockedDown(bool strict) {
  std::vector<HWND> windows = win_sim::WindowsOfClass(kRootWindowClass);
  const std::vector<HWND> views_windows = cef_sim::ViewsWindowHandles();
  windows.insert(windows.end(), views_windows.begin(), views_windows.end());
  ExpectWindowsLockedDown(windows, strict);
}

// The desktop as the student had it, once the program has left its entry point however it left:
// the task bar and the Start button show, no monitor stays covered and capture detection has
// ended.
inline void ExpectDesktopGivenBack() {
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

// True when Alt+Tab, typed now, reaches the system.
inline bool AltTabPasses() {
  for (const win_sim::KeyRecord& key : win_sim::TypeChord({VK_MENU, VK_TAB})) {
    if (key.vk == VK_TAB && !key.up) return !key.swallowed;
  }
  return false;
}

// True when a request to an address that starts with `prefix` left the engine.
inline bool RequestLeftFor(std::string_view prefix) {
  for (const cef_sim::SentRequest& request : cef_sim::SentRequests()) {
    if (request.url.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace orvel_test
