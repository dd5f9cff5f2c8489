// The main loop of the "multi-threaded-message-loop" mode: the engine runs its UI thread apart,
// and the main thread runs a Win32 message loop. Tasks wait in the loop's own queue; a registered
// window message to a message-only window only wakes the loop to run the next one. Any program on
// the desktop can post to that window, so the message carries no task and runs nothing unless it
// bears the loop's own wake token; and any program can post WM_QUIT to the main thread, so only
// the WM_QUIT that Quit posted ends the loop.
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

  // Runs until Quit; returns 0, the program's own quit code. It may run again later: tasks posted
  // while it does not run wait for the next run (or are dropped with the loop).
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
  // Makes the message-only window and posts a wake message for each queued task.
  void OpenWindow();
  // Destroys the window; the queued tasks stay for the next run.
  void CloseWindow();

  static LRESULT CALLBACK MessageWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  const DWORD thread_id_;
  const UINT task_message_id_;
  // Random per loop: a wake message with another WPARAM was not posted by this loop.
  const WPARAM wake_token_;
  HWND dialog_hwnd_ = nullptr;  // main thread only
  // Set by Quit just before it posts its WM_QUIT: a WM_QUIT without it was posted by another
  // program (Windows names no sender). Main thread only.
  bool quit_posted_ = false;

  std::mutex lock_;
  // Guarded by `lock_`.
  HWND message_hwnd_ = nullptr;
  // In posting order; while the window exists each has one wake message in flight.
  std::deque<CefRefPtr<CefTask>> queued_tasks_;
};

}  // namespace client
