// The main loop of the "multi-threaded-message-loop" mode: the engine runs its UI thread apart,
// and the main thread runs a Win32 message loop. Tasks wait in the loop's own queue, which never
// loses one; the loop runs the tasks queued after every message it takes, and a registered window
// message to a message-only window (at most one in the thread's queue at a time) only wakes it
// when no other message does. Any program on the desktop can fill the thread's queue, so that no
// wake message can be posted: the loop then still takes messages, and runs its tasks between them.
//
// A task may open a modal loop (a message box), which takes the thread's messages until the
// student answers; the tasks queued behind it, and those posted meanwhile, run inside it, in
// order. Their wake message, when it could be posted, does that; and while a turn runs tasks a
// timer on the window does it too, since a full queue may refuse every wake: Windows makes a timer
// message whenever no posted message waits, so a modal loop runs the tasks once a flood has ended
// (as Chromium's UI pump does for native nested loops). The timer goes when the turn ends: the
// loop never waits for messages with it set.
//
// Any program can post to the window too, so the wake message runs nothing unless it bears the
// loop's own token, and a forged timer message runs no more than the tasks queued, a little
// early. The loop ends on a quit mark of its own: every WM_QUIT comes from another program.
#pragma once

#include <cstdint>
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
  // full queue means the loop has messages to take, and runs them after the next; each turn's end
  // posts again, should a modal loop have taken them); returns the error of a refused post,
  // which the caller logs outside the lock. Needs `lock_`.
  std::optional<DWORD> PostWakeLocked();
  // One turn: runs the tasks queued now, oldest first; those posted meanwhile wait for a later
  // turn, so that a task that keeps posting itself leaves the loop its messages. Each task that has
  // others behind it runs with a wake queued, and every task with the task timer set, for a modal
  // loop it may open: the turn the wake or the timer starts there takes the tasks behind, and the
  // outer turn goes on with what is left of its own. Tasks left at its end have a wake queued too,
  // unless the queue is full.
  void RunQueuedTasks();
  // Makes the message-only window. It posts no wake: the run takes the tasks queued before it
  // first.
  void OpenWindow();
  // Destroys the window, and with it the messages posted to it; the queued tasks stay for the
  // next run.
  void CloseWindow();

  static LRESULT CALLBACK MessageWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  const DWORD thread_id_;
  const UINT task_message_id_;
  // Random per loop: a wake message with another WPARAM was not posted by this loop.
  const WPARAM wake_token_;
  HWND dialog_hwnd_ = nullptr;  // main thread only
  // Set by Quit's task, cleared as each run starts. Main thread only.
  bool quit_ = false;
  // The window with the task timer, while the outermost turn running tasks has it set. Main thread
  // only.
  HWND timer_hwnd_ = nullptr;

  std::mutex lock_;
  // Guarded by `lock_`.
  HWND message_hwnd_ = nullptr;
  struct QueuedTask {
    CefRefPtr<CefTask> task;
    uint64_t number;  // in posting order, from 0
  };
  std::deque<QueuedTask> queued_tasks_;
  uint64_t next_task_number_ = 0;
  // A wake message of the loop's waits in the thread's queue: at most one does.
  bool wake_in_flight_ = false;
};

}  // namespace client
