#include "shell/main_message_loop_external_pump_win.h"

#include <string>
#include <utility>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_logging.h"
#include "shell/foreign_message_log.h"
#include "shell/util_win.h"

namespace client {

namespace {

// Carries a scheduling request: the loop's token in the WPARAM, the delay in the LPARAM.
constexpr UINT kMsgHaveWork = WM_USER + 1;
constexpr UINT_PTR kTimerId = 1;
constexpr wchar_t kWindowClassName[] = L"CEFMainTargetHWND";

}  // namespace

std::unique_ptr<MainMessageLoopExternalPumpWin> MainMessageLoopExternalPumpWin::Create() {
  return std::unique_ptr<MainMessageLoopExternalPumpWin>(new MainMessageLoopExternalPumpWin());
}

MainMessageLoopExternalPumpWin::MainMessageLoopExternalPumpWin()
    : request_token_(RandomMessageToken()) {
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
  // However the run ends (also when a task throws), its quit is spent: the next run ends only on
  // a quit of its own.
  struct QuitSpender {
    bool& quit;
    ~QuitSpender() { quit = false; }
  } quit_spender{quit_};

  for (;;) {
    // Between every two messages: a request no message carries (its post was refused), and the
    // work whose time has come, for which a flood of posted messages would hold WM_TIMER back.
    ServeKeptRequest();
    if (IsTimerDue()) OnTimerTimeout();
    if (quit_) break;
    MSG msg;
    // A WM_QUIT of another program counts as a message taken: the kept request comes first.
    if (!GetMessageOrForeignQuit(&msg)) continue;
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
  // A mark of the loop's own, which no full queue can refuse and no other program can set.
  REQUIRE_MAIN_THREAD();
  quit_ = true;
}

void MainMessageLoopExternalPumpWin::OnScheduleMessagePumpWork(int64_t delay_ms) {
  if (PostRequest(delay_ms)) return;
  const DWORD error = GetLastError();
  // Kept aside, for the loop to take after its next message.
  int64_t earliest = requested_delay_.load();
  while (delay_ms < earliest && !requested_delay_.compare_exchange_weak(earliest, delay_ms)) {
  }
  if (error != ERROR_NOT_ENOUGH_QUOTA) {
    LOG(WARNING) << "External pump: a request for the engine's work could not be posted (error "
                 << error << "); it waits for the next message the loop takes";
    return;
  }
  // Posted again now that it is kept: refused again, the queue is still full, so the loop has a
  // message to take after the request was kept; posted, the message wakes the loop.
  if (PostRequest(delay_ms)) return;
  // While another program keeps the queue full, requests are refused as often as the engine asks,
  // and one may get through between two of its messages: bounded as a flood of its own messages.
  static ForeignMessageLog* const log =
      new ForeignMessageLog("External pump: the main thread's message queue is full");
  log->Ignored(" (error " + std::to_string(error) +
               "); the engine's work runs between the messages the loop takes");
}

bool MainMessageLoopExternalPumpWin::PostRequest(int64_t delay_ms) {
  return PostMessageW(main_thread_target_, kMsgHaveWork, request_token_,
                      static_cast<LPARAM>(delay_ms)) != FALSE;
}

void MainMessageLoopExternalPumpWin::ServeKeptRequest() {
  REQUIRE_MAIN_THREAD();
  const int64_t delay_ms = requested_delay_.exchange(kNoRequest);
  if (delay_ms != kNoRequest) OnScheduleWork(delay_ms);
}

bool MainMessageLoopExternalPumpWin::IsTimerDue() const {
  // Unsigned differences stay right when the tick count wraps.
  return timer_pending_ && GetTickCount() - timer_set_ms_ >= timer_delay_ms_;
}

void MainMessageLoopExternalPumpWin::SetTimer(int64_t delay_ms) {
  timer_pending_ = true;
  timer_set_ms_ = GetTickCount();
  timer_delay_ms_ = static_cast<DWORD>(delay_ms);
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
      if (msg == WM_TIMER) {
        self->OnTimerTimeout();
      } else if (wparam == self->request_token_) {
        self->OnScheduleWork(static_cast<int64_t>(lparam));
      } else {
        static ForeignMessageLog* const log =
            new ForeignMessageLog("External pump: ignored a work request that it did not post");
        log->Ignored();
        return 0;
      }
    }
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace client
