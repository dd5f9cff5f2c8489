#include "shell/main_message_loop_external_pump_win.h"

#include <algorithm>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_logging.h"
#include "shell/util_win.h"

namespace client {

namespace {

// Wakes the loop; what it carries means nothing.
constexpr UINT kMsgWake = WM_USER + 1;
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
  // The pump cannot be woken for the engine's requests without its window.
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
    // Between every two messages, for a flood of posted messages holds back both the wake and
    // WM_TIMER.
    ServeDueWork();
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
  // Counted from now; the timer waits kMaxTimerDelay at most, so no longer delay need be kept.
  const uint64_t due =
      delay_ms == kTimerDelayPlaceholder
          ? kPlaceholderRequest
          : GetTickCount64() + static_cast<uint64_t>(std::clamp<int64_t>(delay_ms, 0,
                                                                        kMaxTimerDelay));
  uint64_t earliest = requested_due_ms_.load();
  while (due < earliest && !requested_due_ms_.compare_exchange_weak(earliest, due)) {
  }
  // Kept before the wake: the loop that takes the wake, or clears the mark, finds the request.
  if (wake_posted_.exchange(true)) return;
  if (PostMessageW(main_thread_target_, kMsgWake, 0, 0)) return;
  const DWORD error = GetLastError();
  wake_posted_ = false;
  // A full queue refused it: the loop has messages to take, and serves the request after the
  // next one.
  if (error != ERROR_NOT_ENOUGH_QUOTA) LogWakeFailure(error);
}

void MainMessageLoopExternalPumpWin::LogWakeFailure(DWORD error) {
  // Bounded however often the engine asks: the 1st, 2nd, 4th, 8th... failure.
  static std::atomic<uint64_t> failures{0};
  const uint64_t count = ++failures;
  if ((count & (count - 1)) != 0) return;
  LOG(WARNING) << "External pump: a wake for the engine's work could not be posted (error "
               << error << "; " << count
               << " failure(s) so far); the loop serves the work after its next message";
}

void MainMessageLoopExternalPumpWin::ServeDueWork() {
  ServeKeptRequest();
  if (IsTimerDue()) OnTimerTimeout();
}

void MainMessageLoopExternalPumpWin::ServeKeptRequest() {
  REQUIRE_MAIN_THREAD();
  // Cleared before the request is taken: a request kept after it posts a wake of its own.
  wake_posted_ = false;
  const uint64_t due = requested_due_ms_.exchange(kNoRequest);
  if (due == kNoRequest) return;
  served_at_ms_ = GetTickCount64();
  if (due == kPlaceholderRequest) return OnScheduleWork(kTimerDelayPlaceholder);
  OnScheduleWork(due > served_at_ms_ ? static_cast<int64_t>(due - served_at_ms_) : 0);
}

bool MainMessageLoopExternalPumpWin::IsTimerDue() const {
  return timer_pending_ && GetTickCount64() >= timer_due_ms_;
}

void MainMessageLoopExternalPumpWin::SetTimer(int64_t delay_ms) {
  // Only a served request sets the timer: counted from the same moment, it falls due with the
  // request (or sooner, for a delay longer than the pump waits).
  timer_pending_ = true;
  timer_due_ms_ = served_at_ms_ + static_cast<uint64_t>(delay_ms);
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
  if (msg == WM_TIMER || msg == kMsgWake) {
    // Also inside a modal loop, which takes the window's messages but not the pump's turns. A
    // WM_TIMER that comes before the tick count reaches the due time does nothing: the timer
    // comes again.
    auto* self = GetUserDataPtr<MainMessageLoopExternalPumpWin*>(hwnd);
    if (self) self->ServeDueWork();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace client
