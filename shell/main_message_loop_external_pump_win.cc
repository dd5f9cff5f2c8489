#include "shell/main_message_loop_external_pump_win.h"

#include <utility>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_logging.h"
#include "shell/util_win.h"

namespace client {

namespace {

// Carries a scheduling request; the delay is in the LPARAM.
constexpr UINT kMsgHaveWork = WM_USER + 1;
constexpr UINT_PTR kTimerId = 1;
constexpr wchar_t kWindowClassName[] = L"CEFMainTargetHWND";

}  // namespace

std::unique_ptr<MainMessageLoopExternalPumpWin> MainMessageLoopExternalPumpWin::Create() {
  return std::unique_ptr<MainMessageLoopExternalPumpWin>(new MainMessageLoopExternalPumpWin());
}

MainMessageLoopExternalPumpWin::MainMessageLoopExternalPumpWin() {
  HINSTANCE instance = GetCodeModuleHandle();
  WNDCLASSEXW wcex = {};
  wcex.cbSize = sizeof(wcex);
  wcex.lpfnWndProc = WndProc;
  wcex.hInstance = instance;
  wcex.lpszClassName = kWindowClassName;
  RegisterClassExW(&wcex);

  main_thread_target_ = CreateWindowExW(0, kWindowClassName, nullptr, WS_OVERLAPPEDWINDOW, 0, 0, 0,
                                        0, HWND_MESSAGE, nullptr, instance, nullptr);
  // The pump cannot receive the engine's requests without its window.
  CHECK(main_thread_target_);
  SetWindowUserData(main_thread_target_, this);
}

MainMessageLoopExternalPumpWin::~MainMessageLoopExternalPumpWin() {
  KillTimer();
  if (main_thread_target_)
    DestroyOwnWindow(main_thread_target_);
}

int MainMessageLoopExternalPumpWin::Run() {
  REQUIRE_MAIN_THREAD();
  MSG msg;
  while (GetMessageUntilOwnQuit(&msg, quit_posted_)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  KillTimer();

  // Let the engine finish its pending work (about half a second).
  for (int i = 0; i < 10; ++i) {
    CefDoMessageLoopWork();
    Sleep(50);
  }
  return 0;
}

void MainMessageLoopExternalPumpWin::Quit() {
  // WM_QUIT goes to the calling thread's queue.
  REQUIRE_MAIN_THREAD();
  quit_posted_ = true;
  PostMessageW(nullptr, WM_QUIT, 0, 0);
}

void MainMessageLoopExternalPumpWin::OnScheduleMessagePumpWork(int64_t delay_ms) {
  PostMessageW(main_thread_target_, kMsgHaveWork, 0, static_cast<LPARAM>(delay_ms));
}

void MainMessageLoopExternalPumpWin::SetTimer(int64_t delay_ms) {
  timer_pending_ = true;
  ::SetTimer(main_thread_target_, kTimerId, static_cast<UINT>(delay_ms), nullptr);
}

void MainMessageLoopExternalPumpWin::KillTimer() {
  if (timer_pending_) {
    ::KillTimer(main_thread_target_, kTimerId);
    timer_pending_ = false;
  }
}

LRESULT CALLBACK MainMessageLoopExternalPumpWin::WndProc(HWND hwnd,
                                                         UINT msg,
                                                         WPARAM wparam,
                                                         LPARAM lparam) {
  // The engine's work is scheduled through this window: only the pump ends it.
  if (KeptWindowRefuses(hwnd, msg)) return 0;
  if (msg == WM_TIMER || msg == kMsgHaveWork) {
    auto* self = GetUserDataPtr<MainMessageLoopExternalPumpWin*>(hwnd);
    if (self) {
      if (msg == kMsgHaveWork) {
        self->OnScheduleWork(static_cast<int64_t>(lparam));
      } else {
        self->OnTimerTimeout();
      }
    }
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace client
