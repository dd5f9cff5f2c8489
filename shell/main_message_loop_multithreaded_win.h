// The main loop of the "multi-threaded-message-loop" mode: the engine runs its UI thread apart,
// and the main thread runs a Win32 message loop. Tasks wait in the loop's own queue, which never
// loses one; the loop runs the tasks queued after every message it takes, and a registered window
// message to a message-only window (at most one in flight) only wakes it when no other message
// does. Any program on the desktop can fill the thread's queue, so that no wake message can be
// posted: the loop then still takes messages, and runs its tasks between them. Any program can
// post to the window too, so the message runs nothing by itself unless it bears the loop's own
// wake token. The loop ends on a quit mark of its own: every WM_QUIT comes from another program.
#pragma once

#include <deque>
#include <mutex>
#include <optional>

#include "platform/win/windows.h"
#include "shell/main_message_loop.h"

namespace client {

class MainMessageLoopMultithreadedWin : public MainMessageLoop {
 public:
  MainMessageLoopMultithreadedWin();
  ~MainMessageLoopMultithreadedWin() override;

  // Runs until the task of a Quit has run in it; returns 0, the program's own quit code. It may
  // run again later: tasks posted while it does not run (a Quit's among them) wait for the next
  // run, or are released with ReleaseTasksLeft.
  int Run() override;
  void Quit() override;
  void PostTask(CefRefPtr<CefTask> task) override;
  bool RunsTasksOnCurrentThread() const override;
  void SetCurrentModelessDialog(HWND hwnd) override;
  void ReleaseTasksLeft() override;

 private:
  // Posts the wake message unless one is in flight. A refused post leaves the tasks queued (a
  // full queue means the loop has messages to take, and runs them after the next); returns the
  // error when it is worth a log line, which the caller writes outside the lock. Needs `lock_`.
  std::optional<DWORD> PostWakeLocked();
  // Runs the tasks queued now, oldest first; those they post wait for the next turn.
  void RunQueuedTasks();
  // Makes the message-only window and wakes the loop for tasks queued meanwhile.
  void OpenWindow();
  // Destroys the window; the queued tasks stay for the next run.
  void CloseWindow();

  static LRESULT CALLBACK MessageWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  const DWORD thread_id_;
  const UINT task_message_id_;
  // Random per loop: a wake message with another WPARAM was not posted by this loop.
  const WPARAM wake_token_;
  HWND dialog_hwnd_ = nullptr;  // main thread only
  // Set by Quit's task, cleared as each run starts. Main thread only.
  bool quit_ = false;

  std::mutex lock_;
  // Guarded by `lock_`.
  HWND message_hwnd_ = nullptr;
  std::deque<CefRefPtr<CefTask>> queued_tasks_;  // in posting order
  bool wake_in_flight_ = false;
  // A wake post was refused for a full queue since the last one that went through: logged once.
  bool queue_full_logged_ = false;
};

}  // namespace client
