/*
 * Creates the one hidden window that parents pop-up browsers and publishes it through an atomic
 * pointer. The constructor registers itself there, GetWindowHandle reads it from any thread, and
 * the destructor clears it before ending the window through DestroyOwnWindow.
 */
#include "shell/temp_window_win.h"

#include <atomic>

#include "platform/cef/cef_logging.h"
#include "shell/util_win.h"

namespace client {

namespace {

constexpr wchar_t kWindowClassName[] = L"Client_TempWindow";

std::atomic<TempWindow*> g_temp_window{nullptr};

// Pop-up browsers wait in this window: only its owner ends it.
LRESULT CALLBACK TempWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Drops WM_CLOSE and any destroy message that DestroyOwnWindow did not start.
  if (KeptWindowRefuses(hwnd, message)) return 0;
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND CreateTempWindow() {
  HINSTANCE instance = GetCodeModuleHandle();
  WNDCLASSEXW wcex = {};
  wcex.cbSize = sizeof(wcex);
  wcex.lpfnWndProc = TempWndProc;
  wcex.hInstance = instance;
  wcex.lpszClassName = kWindowClassName;
  RegisterClassExW(&wcex);

  // Never shown: it only parents browsers until their real window exists.
  return CreateWindowExW(0, kWindowClassName, nullptr, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                         1, 1, nullptr, nullptr, instance, nullptr);
}

}  // namespace

TempWindow::TempWindow() : hwnd_(CreateTempWindow()) {
  CHECK(hwnd_);
  TempWindow* expected = nullptr;
  // The exchange from null fails when another TempWindow is still registered, so a second instance
  // stops at the CHECK.
  const bool registered = g_temp_window.compare_exchange_strong(expected, this);
  CHECK(registered);
}

TempWindow::~TempWindow() {
  // Cleared before the window goes, so GetWindowHandle stops handing it out first.
  g_temp_window.store(nullptr, std::memory_order_release);
  DestroyOwnWindow(hwnd_);
}

HWND TempWindow::GetWindowHandle() {
  TempWindow* window = g_temp_window.load(std::memory_order_acquire);
  CHECK(window);
  return window->hwnd_;
}

}  // namespace client
