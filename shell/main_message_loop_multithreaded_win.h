// The main loop of the "multi-threaded-message-loop" mode: the engine runs its UI thread apart,
// and the main thread runs a Win32 message loop. Tasks wait in the loop's own queue; a registered
// window message to a message-only window only wakes the loop to run the next one. Any program on
// the desktop can post to that window, so the message carries no task and runs nothing unless it
// bears the loop's own wake token.
#pragma once

#include <deque>
#include <mutex>

#include "platform/win/windows.h"
#include "shell/main_message_loop.h"

namespace client {

class MainMessageLoopMultithreadedWin : public MainMessageLoop {
 public:
  MainMessageLoopMultithreadedWin();
  ~MainMessageLoopMultithreadedWin() override;

  int Run() override;
  void Quit() override;
  void PostTask(CefRefPtr<CefTask> task) override;
  bool RunsTasksOnCurrentThread() const override;
  void SetCurrentModelessDialog(HWND hwnd) override;

 private:
  // Queues the task and, once the window exists, posts one wake message for it. Needs `lock_`.
  void PostTaskInternal(CefRefPtr<CefTask> task);
  // Posts one wake message; when it cannot be posted the newest task is dropped, so that tasks and
  // wake messages stay paired. Needs `lock_`.
  void PostWake();
  // Runs the oldest queued task for a wake message.
  void RunNextTask(WPARAM wparam);

  static LRESULT CALLBACK MessageWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  const DWORD thread_id_;
  const UINT task_message_id_;
  // Random per loop: a wake message with another WPARAM was not posted by this loop.
  const WPARAM wake_token_;
  HWND dialog_hwnd_ = nullptr;  // main thread only

  std::mutex lock_;
  // Guarded by `lock_`.
  HWND message_hwnd_ = nullptr;
  // In posting order; while the window exists each has one wake message in flight.
  std::deque<CefRefPtr<CefTask>> queued_tasks_;
  // Set once Run has destroyed its window: later tasks are dropped at once.
  bool finished_ = false;
};

}  // namespace client
