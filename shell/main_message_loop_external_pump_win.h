// The Windows external pump: a Win32 message loop, a message-only window that receives the
// engine's scheduling requests, and a Windows timer for delayed work. Any program of the desktop
// can fill the main thread's message queue, for as long as it likes:
// - a request that cannot be posted is kept aside (the earliest of them), and the loop takes it
//   between the messages it takes;
// - WM_TIMER comes only when no posted message waits, so between messages the loop also checks
//   its timer's due time on the timer's own clock (the tick count) and does the work itself; the
//   timer stays for a queue that is empty;
// - a request message carries a token of the loop's own: another program's is ignored (and
//   logged as a flood is), so that it cannot put the engine's work off.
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
  void OnScheduleMessagePumpWork(int64_t delay_ms) override;

 protected:
  void SetTimer(int64_t delay_ms) override;
  void KillTimer() override;
  bool IsTimerPending() override { return timer_pending_; }

 private:
  static constexpr int64_t kNoRequest = std::numeric_limits<int64_t>::max();

  MainMessageLoopExternalPumpWin();

  // Posts a request to the loop's window; false when refused. Any thread.
  bool PostRequest(int64_t delay_ms);
  // Main thread: serves the request kept aside, if any.
  void ServeKeptRequest();
  // Main thread: true when the pending timer's due time has passed.
  bool IsTimerDue() const;

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

  bool timer_pending_ = false;
  // When the pending timer was set, on the tick count, and its delay.
  DWORD timer_set_ms_ = 0;
  DWORD timer_delay_ms_ = 0;
  HWND main_thread_target_ = nullptr;
  // Carried by the loop's own request messages.
  const WPARAM request_token_;
  // Set by Quit; a run ends on it and clears it as it returns. Main thread only.
  bool quit_ = false;
  // The earliest delay of the requests whose post was refused, not served yet (any thread).
  std::atomic<int64_t> requested_delay_{kNoRequest};
};

}  // namespace client
