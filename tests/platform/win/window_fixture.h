// A test window class whose procedure hands every message to a handler the test sets, then to
// DefWindowProcW.
#pragma once

#include <functional>
#include <optional>

#include "platform/win/windows.h"
#include "tests/support/win_sim_fixture.h"

class WindowTest : public WinSimTest {
 protected:
  using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // An empty handler, or one that returns std::nullopt, leaves the message to DefWindowProcW.
    if (*handler()) {
      if (auto result = (*handler())(hwnd, message, wparam, lparam)) return *result;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }

  // One handler is shared by every window of the class. SetUp and TearDown clear it so that a
  // lambda holding a finished test's locals is never called.
  static Handler* handler() {
    static Handler h;
    return &h;
  }

  void SetUp() override {
    WinSimTest::SetUp();
    *handler() = nullptr;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TestWindow";
    ASSERT_NE(RegisterClassExW(&wc), 0);
  }
  void TearDown() override {
    *handler() = nullptr;
    WinSimTest::TearDown();
  }

  // Tests rely on the default position 10,20 and size 300x200, for example in the geometry and
  // restore checks.
  HWND Create(DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr, DWORD ex_style = 0,
              LPVOID param = nullptr) {
    return CreateWindowExW(ex_style, L"TestWindow", L"title", style, 10, 20, 300, 200, parent,
                           nullptr, GetModuleHandleW(nullptr), param);
  }
};
