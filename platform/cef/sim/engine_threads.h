// The simulated engine's named threads, for tests and the bootstrap.
//
// Every named thread except the UI thread (and, when asked, the renderer thread) is a real thread
// of its own. By default the UI thread is the thread that called StartEngineThreads: its tasks run
// there, when that thread runs the message loop or RunUntilIdle, as with the engine's standard
// message loop. With `dedicated_ui_thread` the UI thread is a real thread of its own, as with the
// engine's multi-threaded message loop.
//
// Delayed tasks fall due on a clock. The virtual clock (the default) stands still until a test
// advances it; the real clock follows the steady clock.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/cef/cef_task.h"

namespace cef_sim {

struct EngineThreadsOptions {
  bool dedicated_ui_thread = false;
  // The renderer's main thread is the calling thread (as in a renderer process) instead of a
  // thread of its own.
  bool renderer_on_calling_thread = false;
  // A renderer process: only the renderer's main thread runs, on the calling thread.
  bool renderer_process = false;
  bool virtual_clock = true;
};

// Starts the named threads; false when they run already.
bool StartEngineThreads(const EngineThreadsOptions& options = {});
// Stops every thread. Tasks not yet run are released without running. Safe when not started.
void StopEngineThreads();
bool EngineThreadsRunning();

// Runs the tasks that are due until every named thread is idle (no task queued or running).
// Called on the thread that owns the UI (or renderer) queue, runs those tasks here. Waits at most
// `timeout`; false when the threads did not become idle in time.
bool RunUntilIdle(std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs the tasks queued for the calling thread's own queue (UI or renderer, when on the calling
// thread), at most `max_tasks`; returns how many ran. The message loops build on this.
int RunPendingTasksOnCurrentThread(int max_tasks = -1);
// Tasks queued now for the calling thread's own queues.
int PendingTaskCountOnCurrentThread();
// Runs one task of the calling thread's own queue from inside a native modal loop (a message
// box's), as the engine's pump does there: outside a task, or inside one while nestable tasks are
// allowed. True when one ran.
bool RunTaskInNativeLoop();
// CefSetNestableTasksAllowed: whether tasks may run in a native loop entered inside a task. Off
// when the threads start.
void SetNestableTasksAllowed(bool allowed);
// Blocks until a task is queued for the calling thread's own queue or `timeout` passes, or
// WakeCurrentThreadQueue is called.
void WaitForTaskOnCurrentThread(std::chrono::milliseconds timeout);
// Wakes a WaitForTaskOnCurrentThread on the thread that owns `thread_id`'s queue.
void WakeThreadQueue(CefThreadId thread_id);

// The clock of delayed tasks, in milliseconds since the threads started.
int64_t NowMs();
// Advances the virtual clock by `delta_ms`: each delayed task falls due at its own time, in time
// order, and the threads are run until idle after each step. Call it where RunUntilIdle would be
// called. False when the threads did not become idle.
bool AdvanceClock(int64_t delta_ms);
// Advances the virtual clock by `delta_ms` and queues the delayed tasks that fall due, as time
// passing does, but runs none and waits for none: for a test whose UI thread runs a loop of its
// own (the external pump), which nothing tells of a task falling due. False when the threads do
// not run or the engine runs on the real clock.
bool AdvanceClockWithoutRunning(int64_t delta_ms);
// Delayed tasks that have not fallen due yet.
size_t PendingDelayedTaskCount();

// The external message pump's scheduling hook: the engine's OnScheduleMessagePumpWork for a
// calling-thread queue (UI or renderer), called on the posting thread. With delay 0 when a task is
// queued; with its delay when a delayed task is posted ("scheduled to happen after the specified
// delay"; a later call replaces a pending one); and nothing when a delayed task falls due: the
// application's own scheduling must call CefDoMessageLoopWork then. (The standard loop, which
// waits on its queue, still wakes for it.) While a slice of the UI thread's work runs
// (RunUiWorkSlice), work queued for the UI thread is not announced task by task: the slice's end
// announces the next work once. Null to remove.
using QueueWakeHook = void (*)(CefThreadId thread_id, int64_t delay_ms, void* context);
void SetQueueWakeHook(QueueWakeHook hook, void* context);

// One slice of the UI thread's work for the external pump (CefDoMessageLoopWork), on the UI
// thread, as the engine's pump runs one: the thread's tasks, delayed ones now due included, until
// none is immediately runnable or `budget` of real time (the steady clock) has passed; at least
// one when there is one. It takes no Win32 message: the application's loop takes those. When the
// outermost slice ends, also by an exception, the UI thread's next work is announced through the
// wake hook: 0 when a task is queued, the time until its earliest delayed task otherwise, nothing
// when it has none. Returns the number of tasks run.
int RunUiWorkSlice(std::chrono::milliseconds budget);
// Slices begun since the threads started.
int UiWorkSliceCount();

// Starts the threads in its constructor and stops them in its destructor.
class ScopedEngineThreads {
 public:
  explicit ScopedEngineThreads(const EngineThreadsOptions& options = {}) {
    StartEngineThreads(options);
  }
  ~ScopedEngineThreads() { StopEngineThreads(); }
  ScopedEngineThreads(const ScopedEngineThreads&) = delete;
  ScopedEngineThreads& operator=(const ScopedEngineThreads&) = delete;
};

}  // namespace cef_sim
