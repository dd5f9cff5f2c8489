// The Windows external pump: a Win32 message loop, a message-only window that receives the
// engine's scheduling requests, and a Windows timer for delayed work. Any program of the desktop
// can fill the main thread's message queue, so that a request cannot be posted: the earliest such
// request is kept aside, and the loop takes it between the messages it takes. The loop ends on a
// quit mark of its own: every WM_QUIT comes from another program.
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

  // Main thread: serves the request kept aside, if any.
  void ServeKeptRequest();

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

  bool timer_pending_ = false;
  HWND main_thread_target_ = nullptr;
  // Set by Quit; a run ends on it and clears it as it returns. Main thread only.
  bool quit_ = false;
  // The earliest delay of the requests whose post was refused, not served yet (any thread).
  std::atomic<int64_t> requested_delay_{kNoRequest};
  // A request was refused for a full queue since the last one that went through: logged once.
  std::atomic<bool> queue_full_logged_{false};
};

}  // namespace client
