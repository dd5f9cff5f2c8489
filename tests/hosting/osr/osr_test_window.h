// A top-level window of the simulated desktop standing in for the off-screen window, with a
// client area of the asked size and the keyboard focus; and the engine's threads with the UI
// thread on the test's thread, as the handlers run there.
#pragma once

#include <gtest/gtest.h>

#include "platform/cef/sim/engine_threads.h"
#include "platform/win/sim/system_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"

namespace orvel_test {

inline HWND CreateOsrTestWindow(int width, int height) {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = win_sim::LibraryModule();
  window_class.lpszClassName = L"OsrTestWindow";
  RegisterClassExW(&window_class);
  HWND hwnd = CreateWindowExW(0, L"OsrTestWindow", L"", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                              nullptr, nullptr, win_sim::LibraryModule(), nullptr);
  SetFocus(hwnd);
  return hwnd;
}

class OsrWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    win_sim::Reset();
    cef_sim::StartEngineThreads();
    hwnd_ = CreateOsrTestWindow(kWidth, kHeight);
    ASSERT_NE(hwnd_, nullptr);
  }
  void TearDown() override {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    cef_sim::StopEngineThreads();
    win_sim::Reset();
  }

  // A fresh desktop (failures and removed functions gone) with a new test window.
  void ResetDesktop() {
    win_sim::Reset();
    hwnd_ = CreateOsrTestWindow(kWidth, kHeight);
  }

  static constexpr int kWidth = 320;
  static constexpr int kHeight = 200;
  HWND hwnd_ = nullptr;
};

}  // namespace orvel_test
