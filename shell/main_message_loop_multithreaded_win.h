// The main loop of the "multi-threaded-message-loop" mode: the engine runs its UI thread apart,
// and the main thread runs a Win32 message loop. Tasks travel to the main thread as a registered
// window message to a message-only window.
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
  // Posts the task to the window, or queues it while the window does not exist. Needs `lock_`.
  void PostTaskInternal(CefRefPtr<CefTask> task);

  static LRESULT CALLBACK MessageWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  const DWORD thread_id_;
  const UINT task_message_id_;
  HWND dialog_hwnd_ = nullptr;  // main thread only

  std::mutex lock_;
  // Guarded by `lock_`.
  HWND message_hwnd_ = nullptr;
  std::deque<CefRefPtr<CefTask>> queued_tasks_;
  // Set once Run has destroyed its window: later tasks are dropped at once.
  bool finished_ = false;
};

}  // namespace client
