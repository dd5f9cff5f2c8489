// The UI thread's Win32 messages as the engine's message loop takes them on Windows: between its
// own tasks, so that low-level hooks, window messages and timers of the thread keep running.
#pragma once

#include <cstdint>

namespace cef_sim {

// Runs the messages other threads sent to the calling thread (low-level hook calls included),
// then translates and dispatches its next posted message or due timer. A WM_QUIT is taken out and
// dispatches nothing: the engine's loop ends by CefQuitMessageLoop only. True when one was taken.
bool DispatchNextWin32Message();

// While it lives, a message for the calling thread (sent, posted or a timer falling due) wakes
// the engine's wait for UI tasks on it.
class ScopedWin32MessageWake {
 public:
  ScopedWin32MessageWake();
  ~ScopedWin32MessageWake();
  ScopedWin32MessageWake(const ScopedWin32MessageWake&) = delete;
  ScopedWin32MessageWake& operator=(const ScopedWin32MessageWake&) = delete;

 private:
  std::uint32_t thread_id_;
};

// While it lives, a modal loop of Windows on the calling thread (a message box's) runs the UI
// thread's tasks between its messages, as the engine's pump does through its own window's
// messages: not inside a task unless nestable tasks are allowed.
class ScopedModalLoopTasks {
 public:
  ScopedModalLoopTasks();
  ~ScopedModalLoopTasks();
  ScopedModalLoopTasks(const ScopedModalLoopTasks&) = delete;
  ScopedModalLoopTasks& operator=(const ScopedModalLoopTasks&) = delete;

 private:
  std::uint32_t thread_id_;
};

}  // namespace cef_sim
