// The Windows external pump: a Win32 message loop, a message-only window that receives the
// engine's scheduling requests, and a Windows timer for delayed work. Any program can post WM_QUIT
// to the main thread: only the one that Quit posted ends the loop.
#pragma once

#include <memory>

#include "platform/win/windows.h"
#include "shell/main_message_loop_external_pump.h"

namespace client {

class MainMessageLoopExternalPumpWin : public MainMessageLoopExternalPump {
 public:
  // Makes the loop and its window at once, so the engine may schedule work before Run.
  static std::unique_ptr<MainMessageLoopExternalPumpWin> Create();

  ~MainMessageLoopExternalPumpWin() override;

  // Runs until Quit, then lets the engine finish its pending work; returns 0. It may run again.
  int Run() override;
  void Quit() override;
  void OnScheduleMessagePumpWork(int64_t delay_ms) override;

 protected:
  void SetTimer(int64_t delay_ms) override;
  void KillTimer() override;
  bool IsTimerPending() override { return timer_pending_; }

 private:
  MainMessageLoopExternalPumpWin();

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

  bool timer_pending_ = false;
  HWND main_thread_target_ = nullptr;
  // Set by Quit just before it posts its WM_QUIT: a WM_QUIT without it was posted by another
  // program (Windows names no sender). Main thread only.
  bool quit_posted_ = false;
};

}  // namespace client
