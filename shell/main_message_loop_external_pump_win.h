// The Windows external pump: a Win32 message loop, a message-only window that wakes it, and a
// Windows timer for delayed work. Any program of the desktop can fill the main thread's message
// queue, for as long as it likes, and post anything to the window, so the pump keeps the engine's
// requests itself and no message decides when the engine's work runs:
// - a request (any thread) is kept: the earliest due time asked for, on the tick count, counted
//   from when the engine asked. A wake message then goes to the window, unless one has gone since
//   the loop last served; when the full queue refuses it, the loop has messages to take, and
//   finds the request between them;
// - between any two messages it takes, the loop serves the kept request and does the work whose
//   time has come, on the timer's own clock (the tick count): neither a wake waiting behind up to
//   10,000 messages nor WM_TIMER, which comes only when no posted message waits, holds the work
//   back. The timer stays for a queue that is empty;
// - the window's messages (the wake, WM_TIMER) only make the loop look: whatever they carry,
//   another program's can neither postpone, cancel nor invent the engine's work. (Any program of
//   the user can read the window's data and see its messages: no value they carry is a secret.)
// The loop ends on a quit mark of its own: every WM_QUIT comes from another program.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>

#include "platform/win/windows.h"
#include "shell/main_message_loop_external_pump.h"

namespace client {

class MainMessageLoopExternalPumpWin : public MainMessageLoopExternalPump {
 public:
  // Makes the loop and its window at once, so the engine may schedule work before Run.
  static std::unique_ptr<MainMessageLoopExternalPumpWin> Create();

  ~MainMessageLoopExternalPumpWin() override;

  // Runs until Quit, then lets the engine finish its pending work; returns 0. It may run again:
  // a Quit asked between two runs ends the next one.
  int Run() override;
  void Quit() override;
  // Any thread: keeps the request and wakes the loop.
  void OnScheduleMessagePumpWork(int64_t delay_ms) override;

 protected:
  void SetTimer(int64_t delay_ms) override;
  void KillTimer() override;
  bool IsTimerPending() override { return timer_pending_; }

 private:
  // Kept requests: a due time on the tick count, or one of these.
  static constexpr uint64_t kNoRequest = std::numeric_limits<uint64_t>::max();
  // "No particular time" (kTimerDelayPlaceholder): later than any due time, so that it never
  // replaces a kept request, and served as itself, so that it never replaces a pending timer.
  static constexpr uint64_t kPlaceholderRequest = kNoRequest - 1;

  MainMessageLoopExternalPumpWin();

  // Main thread: serves the kept request, if any, then does the work whose time has come.
  void ServeDueWork();
  void ServeKeptRequest();
  // Main thread: true when the pending timer's due time has passed.
  bool IsTimerDue() const;
  // Any thread: a wake for the loop could not be posted for another reason than a full queue.
  static void LogWakeFailure(DWORD error);

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

  bool timer_pending_ = false;
  // The pending timer's due time, on the tick count.
  uint64_t timer_due_ms_ = 0;
  // When the last kept request was served, on the tick count.
  uint64_t served_at_ms_ = 0;
  HWND main_thread_target_ = nullptr;
  // Set by Quit; a run ends on it and clears it as it returns. Main thread only.
  bool quit_ = false;
  // The earliest request not served yet (any thread).
  std::atomic<uint64_t> requested_due_ms_{kNoRequest};
  // A wake message is on its way (any thread); cleared whenever the loop serves.
  std::atomic<bool> wake_posted_{false};
};

}  // namespace client
