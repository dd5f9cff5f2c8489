// A fresh simulated desktop with a main context whose active root window is a real simulated
// top-level window ("the test window"), on the engine's threads with a main loop on the UI thread.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/cef/sim/engine_threads.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/windows.h"
#include "shell/util_win.h"
#include "tests/shell/root_window_fakes.h"

namespace orvel_test {

inline CefRefPtr<client::RootWindow> MakePlainFakeWindow(bool, bool use_alloy_style) {
  return new FakeRootWindow(use_alloy_style);
}

class DesktopTest : public testing::Test {
 protected:
  void SetUp() override {
    win_sim::Reset();
    client::SetRootWindowFactoryForTesting(&MakePlainFakeWindow);
    context_ = std::make_unique<FakeMainContext>(false);
  }

  void TearDown() override {
    for (const CefRefPtr<FakeRootWindow>& window : root_windows_) window->ReportDestroyed();
    root_windows_.clear();
    for (HWND window : windows_) DestroyWindow(window);
    // Message windows own their data until WM_DESTROY.
    for (HWND message : win_sim::WindowsOfClass(L"OC_MESSAGE_WIN")) client::DestroyOwnWindow(message);
    context_.reset();
    cef_sim::RunUntilIdle();
    client::SetRootWindowFactoryForTesting(nullptr);
    win_sim::Reset();
  }

  // Makes the test window and its root window, the active one.
  HWND CreateMainWindow() { return CreateRootWindow(L"Test"); }
  // Makes another root window with a window of its own (a link opened beside the test).
  HWND CreateOtherWindow() { return CreateRootWindow(L"Other"); }

  client::RootWindowManager& manager() { return *context_->GetRootWindowManager(); }

  // Pumps this thread's window messages until none is left.
  static void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

  static win_sim::WindowInfo Info(HWND hwnd) {
    std::optional<win_sim::WindowInfo> info = win_sim::GetWindowInfo(hwnd);
    EXPECT_TRUE(info.has_value());
    return info.value_or(win_sim::WindowInfo{});
  }

  cef_sim::ScopedEngineThreads threads_;
  FakeMainMessageLoop loop_;
  std::unique_ptr<FakeMainContext> context_;
  std::vector<CefRefPtr<FakeRootWindow>> root_windows_;  // in the order they were made

 private:
  HWND CreateRootWindow(const wchar_t* title) {
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"OrvelTestMain";
    RegisterClassExW(&window_class);
    HWND hwnd =
        CreateWindowExW(0, L"OrvelTestMain", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                        800, 600, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    windows_.push_back(hwnd);
    auto config = client::RootWindowConfigPtr(new client::RootWindowConfig());
    CefRefPtr<client::RootWindow> window = manager().CreateRootWindow(std::move(config));
    root_windows_.push_back(static_cast<FakeRootWindow*>(window.get()));
    root_windows_.back()->hwnd = hwnd;
    return hwnd;
  }

  std::vector<HWND> windows_;
};

}  // namespace orvel_test
