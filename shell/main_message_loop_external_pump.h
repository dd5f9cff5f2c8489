// A main loop that runs its own message loop and lets the engine do its work in slices that the
// engine schedules (the "external-message-pump" mode). The platform part keeps the engine's
// requests and owns the timer and the loop's wake.
#pragma once

#include <cstdint>

#include "shell/main_message_loop_std.h"

namespace client {

class MainMessageLoopExternalPump : public MainMessageLoopStd {
 public:
  // The process-wide external pump, or null.
  static MainMessageLoopExternalPump* Get();

  // Asks for engine work after `delay_ms`; any thread.
  virtual void OnScheduleMessagePumpWork(int64_t delay_ms) = 0;

  ~MainMessageLoopExternalPump() override;

  // "No particular time": a request that does not replace a pending timer.
  static constexpr int64_t kTimerDelayPlaceholder = 2147483647;
  // The longest wait between two slices of engine work (about 30 slices a second).
  static constexpr int64_t kMaxTimerDelay = 1000 / 30;

 protected:
  MainMessageLoopExternalPump();

  virtual void SetTimer(int64_t delay_ms) = 0;
  virtual void KillTimer() = 0;
  virtual bool IsTimerPending() = 0;

  // Main thread: a scheduling request is served (a later one replaces a pending timer).
  void OnScheduleWork(int64_t delay_ms);
  // Main thread: the timer's time came (its WM_TIMER, or the loop found it due).
  void OnTimerTimeout();
  // Main thread: one slice of engine work, then the next request.
  void DoWork();
  // Runs the engine's work; true when a work request arrived while it ran.
  bool PerformMessageLoopWork();

 private:
  bool is_active_ = false;
  bool reentrancy_detected_ = false;
};

}  // namespace client
