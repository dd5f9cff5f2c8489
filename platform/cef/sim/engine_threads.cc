#include "platform/cef/sim/engine_threads.h"

#include <pthread.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/win32_message_pump.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/windows.h"

namespace {

constexpr int kThreadCount = TID_RENDERER + 1;

const char* ThreadName(int id) {
  switch (id) {
    case TID_UI: return "CefUI";
    case TID_FILE_BACKGROUND: return "CefFileBg";
    case TID_FILE_USER_VISIBLE: return "CefFileVisible";
    case TID_FILE_USER_BLOCKING: return "CefFileBlocking";
    case TID_PROCESS_LAUNCHER: return "CefLauncher";
    case TID_IO: return "CefIO";
    case TID_RENDERER: return "CefRenderer";
  }
  return "Cef";
}

struct Queue {
  bool started = false;
  bool on_calling_thread = false;
  bool stopping = false;
  int running = 0;  // tasks executing now (nested runs on the calling thread count each)
  std::thread::id owner;
  std::deque<CefRefPtr<CefTask>> tasks;
  bool win32_pending = false;  // a dedicated UI thread has Win32 messages to take
  std::condition_variable cv;
  std::thread thread;
};

// Tasks of the calling thread's own queues running on this thread now (nested runs count each).
thread_local int t_task_depth = 0;

struct DelayedTask {
  CefThreadId thread_id;
  CefRefPtr<CefTask> task;
};

struct State {
  std::mutex mutex;
  bool running = false;
  bool virtual_clock = true;
  std::atomic<bool> nestable_tasks_allowed{false};
  std::chrono::steady_clock::time_point start;
  int64_t virtual_now = 0;
  uint64_t next_seq = 0;
  std::array<Queue, kThreadCount> queues;
  std::map<std::pair<int64_t, uint64_t>, DelayedTask> delayed;  // (due, sequence)
  std::condition_variable changed;  // any post, task end or stop
  std::condition_variable timer_cv;
  std::condition_variable calling_cv;  // wakes WaitForTaskOnCurrentThread
  bool calling_wake = false;
  std::thread timer_thread;
  cef_sim::QueueWakeHook wake_hook = nullptr;
  void* wake_context = nullptr;
  int ui_slice_depth = 0;  // slices of the UI thread's work under way (nested ones count each)
  int ui_slices = 0;       // slices begun since the threads started
};

State& S() {
  static State* state = new State;  // lives for the whole process, threads may outlive main
  return *state;
}

int64_t NowLocked(State& s) {
  if (s.virtual_clock) return s.virtual_now;
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               s.start)
      .count();
}

// Moves every delayed task due at or before `now` into its queue, in due order.
void MoveDueTasksLocked(State& s, int64_t now, std::vector<CefThreadId>& woken) {
  while (!s.delayed.empty() && s.delayed.begin()->first.first <= now) {
    auto node = s.delayed.extract(s.delayed.begin());
    Queue& q = s.queues[node.mapped().thread_id];
    q.tasks.push_back(std::move(node.mapped().task));
    q.cv.notify_one();
    if (q.on_calling_thread) woken.push_back(node.mapped().thread_id);
  }
  s.changed.notify_all();
}

// Wakes a calling thread's wait for its tasks (the standard loop's). A task falling due is not
// announced to the external pump: the engine does not call OnScheduleMessagePumpWork then.
void WakeCallingThreads(const std::vector<CefThreadId>& woken) {
  if (woken.empty()) return;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.calling_wake = true;
  s.calling_cv.notify_all();
}

// Whether work queued for `thread_id` waits for the end of the UI slice under way to be announced.
bool AnnouncementHeldLocked(const State& s, CefThreadId thread_id) {
  return thread_id == TID_UI && s.ui_slice_depth > 0;
}

void WorkerLoop(int id) {
  pthread_setname_np(pthread_self(), ThreadName(id));
  State& s = S();
  Queue& q = s.queues[id];
  // The engine's own UI thread (the multi-threaded loop's) pumps its Win32 messages between its
  // tasks, as on Windows: its browser windows take what other threads send or post them.
  const bool pumps_win32 = id == TID_UI;
  if (pumps_win32) {
    win_sim::SetMessageArrivalCallback(GetCurrentThreadId(), [&s, &q] {
      std::lock_guard<std::mutex> lock(s.mutex);
      q.win32_pending = true;
      q.cv.notify_all();
    });
  }
  std::unique_lock<std::mutex> lock(s.mutex);
  while (true) {
    q.cv.wait(lock, [&] { return q.stopping || !q.tasks.empty() || q.win32_pending; });
    if (q.stopping) break;
    if (q.win32_pending) {
      // One message, then one task: a flood of posted messages delays the engine's tasks but
      // never starves them.
      q.win32_pending = false;
      lock.unlock();
      const bool dispatched = cef_sim::DispatchNextWin32Message();
      lock.lock();
      if (dispatched) q.win32_pending = true;  // more may wait
      if (q.stopping) break;
      // Nothing dispatched: a message that came meanwhile goes before the next task.
      if (!dispatched || q.tasks.empty()) continue;
    }
    CefRefPtr<CefTask> task = std::move(q.tasks.front());
    q.tasks.pop_front();
    ++q.running;
    lock.unlock();
    task->Execute();
    task = nullptr;
    lock.lock();
    --q.running;
    s.changed.notify_all();
  }
  lock.unlock();
  if (pumps_win32) win_sim::SetMessageArrivalCallback(GetCurrentThreadId(), nullptr);
}

void TimerLoop() {
  pthread_setname_np(pthread_self(), "CefTimers");
  State& s = S();
  std::unique_lock<std::mutex> lock(s.mutex);
  while (s.running) {
    if (s.delayed.empty()) {
      s.timer_cv.wait(lock);
      continue;
    }
    int64_t due = s.delayed.begin()->first.first;
    int64_t now = NowLocked(s);
    if (due > now) {
      s.timer_cv.wait_for(lock, std::chrono::milliseconds(due - now));
      continue;
    }
    std::vector<CefThreadId> woken;
    MoveDueTasksLocked(s, now, woken);
    lock.unlock();
    WakeCallingThreads(woken);
    lock.lock();
  }
}

// A task of a calling thread's own queue running on that thread, counted while it runs.
class RunningTask {
 public:
  // The queue's running count was raised under the lock.
  RunningTask(State& s, Queue& q) : s_(s), q_(q) { ++t_task_depth; }
  ~RunningTask() {
    --t_task_depth;
    std::lock_guard<std::mutex> lock(s_.mutex);
    --q_.running;
    s_.changed.notify_all();
  }
  RunningTask(const RunningTask&) = delete;
  RunningTask& operator=(const RunningTask&) = delete;

 private:
  State& s_;
  Queue& q_;
};

bool OwnsQueueLocked(const Queue& q) {
  return q.started && q.on_calling_thread && q.owner == std::this_thread::get_id();
}

bool IdleLocked(State& s) {
  for (const Queue& q : s.queues) {
    if (!q.started) continue;
    if (!q.tasks.empty()) return false;
    if (q.running > 0 && !OwnsQueueLocked(q)) return false;
  }
  return true;
}

bool OwnQueuesHaveTasksLocked(State& s) {
  for (const Queue& q : s.queues) {
    if (OwnsQueueLocked(q) && !q.tasks.empty()) return true;
  }
  return false;
}

bool Post(CefThreadId thread_id, CefRefPtr<CefTask> task, int64_t delay_ms) {
  if (!task || thread_id < 0 || thread_id >= kThreadCount) return false;
  State& s = S();
  bool wake = false;
  std::optional<int64_t> announce;
  cef_sim::QueueWakeHook hook = nullptr;
  void* context = nullptr;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    Queue& q = s.queues[thread_id];
    if (!s.running || !q.started || q.stopping) {
      // Released below, outside the lock.
    } else if (delay_ms <= 0) {
      q.tasks.push_back(std::move(task));
      q.cv.notify_one();
      s.changed.notify_all();
      wake = q.on_calling_thread;
      if (wake && !AnnouncementHeldLocked(s, thread_id)) announce = 0;
    } else {
      s.delayed.emplace(std::make_pair(NowLocked(s) + delay_ms, s.next_seq++),
                        DelayedTask{thread_id, std::move(task)});
      s.timer_cv.notify_all();
      if (q.on_calling_thread && !AnnouncementHeldLocked(s, thread_id)) announce = delay_ms;
    }
    hook = s.wake_hook;
    context = s.wake_context;
  }
  if (task) {
    task = nullptr;
    return false;
  }
  if (wake) WakeCallingThreads({thread_id});
  if (hook && announce) hook(thread_id, *announce, context);
  return true;
}

class ClosureTask : public CefTask {
 public:
  explicit ClosureTask(base::OnceClosure closure) : closure_(std::move(closure)) {}
  void Execute() override {
    if (closure_) std::move(closure_).Run();
  }

 private:
  base::OnceClosure closure_;
  IMPLEMENT_REFCOUNTING(ClosureTask);
};

}  // namespace

bool CefPostTask(CefThreadId thread_id, CefRefPtr<CefTask> task) {
  return Post(thread_id, std::move(task), 0);
}

bool CefPostDelayedTask(CefThreadId thread_id, CefRefPtr<CefTask> task, int64_t delay_ms) {
  return Post(thread_id, std::move(task), delay_ms);
}

bool CefCurrentlyOn(CefThreadId thread_id) {
  if (thread_id < 0 || thread_id >= kThreadCount) return false;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  const Queue& q = s.queues[thread_id];
  return s.running && q.started && q.owner == std::this_thread::get_id();
}

CefRefPtr<CefTask> CefCreateClosureTask(base::OnceClosure closure) {
  return new ClosureTask(std::move(closure));
}

bool CefPostTask(CefThreadId thread_id, base::OnceClosure closure) {
  return CefPostTask(thread_id, CefCreateClosureTask(std::move(closure)));
}

bool CefPostDelayedTask(CefThreadId thread_id, base::OnceClosure closure, int64_t delay_ms) {
  return CefPostDelayedTask(thread_id, CefCreateClosureTask(std::move(closure)), delay_ms);
}

namespace cef_sim {

bool StartEngineThreads(const EngineThreadsOptions& options) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.running) return false;
  s.running = true;
  s.virtual_clock = options.virtual_clock;
  s.start = std::chrono::steady_clock::now();
  s.virtual_now = 0;
  s.calling_wake = false;
  s.nestable_tasks_allowed = false;
  s.ui_slices = 0;
  for (int id = 0; id < kThreadCount; ++id) {
    Queue& q = s.queues[id];
    if (options.renderer_process && id != TID_RENDERER) continue;
    q.started = true;
    q.stopping = false;
    q.running = 0;
    q.on_calling_thread =
        (id == TID_UI && !options.dedicated_ui_thread) ||
        (id == TID_RENDERER && (options.renderer_on_calling_thread || options.renderer_process));
    if (q.on_calling_thread) {
      q.owner = std::this_thread::get_id();
    } else {
      q.thread = std::thread(WorkerLoop, id);
      q.owner = q.thread.get_id();
    }
  }
  if (!s.virtual_clock) s.timer_thread = std::thread(TimerLoop);
  return true;
}

void StopEngineThreads() {
  State& s = S();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.running) return;
    s.running = false;
    for (Queue& q : s.queues) {
      q.stopping = true;
      q.cv.notify_all();
      if (q.thread.joinable()) threads.push_back(std::move(q.thread));
    }
    s.timer_cv.notify_all();
    if (s.timer_thread.joinable()) threads.push_back(std::move(s.timer_thread));
    s.changed.notify_all();
    s.calling_cv.notify_all();
  }
  for (auto& t : threads) t.join();

  std::vector<CefRefPtr<CefTask>> dropped;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (Queue& q : s.queues) {
      for (auto& t : q.tasks) dropped.push_back(std::move(t));
      q.tasks.clear();
      q.started = false;
      q.on_calling_thread = false;
      q.owner = std::thread::id();
    }
    for (auto& [key, d] : s.delayed) dropped.push_back(std::move(d.task));
    s.delayed.clear();
  }
  dropped.clear();  // releases outside the lock; their posts now fail
}

bool EngineThreadsRunning() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.running;
}

int RunPendingTasksOnCurrentThread(int max_tasks) {
  State& s = S();
  int ran = 0;
  std::unique_lock<std::mutex> lock(s.mutex);
  while (s.running && (max_tasks < 0 || ran < max_tasks)) {
    Queue* found = nullptr;
    for (Queue& q : s.queues) {
      if (OwnsQueueLocked(q) && !q.tasks.empty()) {
        found = &q;
        break;
      }
    }
    if (!found) break;
    CefRefPtr<CefTask> task = std::move(found->tasks.front());
    found->tasks.pop_front();
    ++found->running;
    lock.unlock();
    {
      // However the task ends (also by an exception, which goes to the caller): a queue left
      // counted as running would never be idle, and a depth left raised would keep tasks out of
      // every later modal loop.
      RunningTask running(s, *found);
      task->Execute();
      task = nullptr;
    }
    ++ran;
    lock.lock();
  }
  return ran;
}

bool RunTaskInNativeLoop() {
  if (t_task_depth > 0 && !S().nestable_tasks_allowed) return false;
  return RunPendingTasksOnCurrentThread(1) > 0;
}

void SetNestableTasksAllowed(bool allowed) { S().nestable_tasks_allowed = allowed; }

int PendingTaskCountOnCurrentThread() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  int n = 0;
  for (const Queue& q : s.queues) {
    if (OwnsQueueLocked(q)) n += static_cast<int>(q.tasks.size());
  }
  return n;
}

void WaitForTaskOnCurrentThread(std::chrono::milliseconds timeout) {
  State& s = S();
  std::unique_lock<std::mutex> lock(s.mutex);
  s.calling_cv.wait_for(lock, timeout, [&] {
    return !s.running || s.calling_wake || OwnQueuesHaveTasksLocked(s);
  });
  s.calling_wake = false;
}

void WakeThreadQueue(CefThreadId) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.calling_wake = true;
  s.calling_cv.notify_all();
}

bool RunUntilIdle(std::chrono::milliseconds timeout) {
  State& s = S();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    RunPendingTasksOnCurrentThread();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.running) return true;
    if (IdleLocked(s)) return true;
    if (!OwnQueuesHaveTasksLocked(s)) {
      if (s.changed.wait_until(lock, deadline) == std::cv_status::timeout && !IdleLocked(s) &&
          !OwnQueuesHaveTasksLocked(s)) {
        lock.unlock();
        LOG(WARNING) << "RunUntilIdle: the engine's threads did not become idle in time";
        return false;
      }
    }
  }
}

int64_t NowMs() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return NowLocked(s);
}

bool AdvanceClock(int64_t delta_ms) {
  State& s = S();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.running) return false;
    if (!s.virtual_clock) {
      LOG(WARNING) << "AdvanceClock: the engine runs on the real clock";
      return false;
    }
  }
  if (!RunUntilIdle()) return false;
  int64_t target;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    target = s.virtual_now + std::max<int64_t>(delta_ms, 0);
  }
  while (true) {
    std::vector<CefThreadId> woken;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (!s.running) return false;
      if (s.delayed.empty() || s.delayed.begin()->first.first > target) {
        s.virtual_now = target;
        break;
      }
      s.virtual_now = std::max(s.virtual_now, s.delayed.begin()->first.first);
      MoveDueTasksLocked(s, s.virtual_now, woken);
    }
    WakeCallingThreads(woken);
    if (!RunUntilIdle()) return false;
  }
  return RunUntilIdle();
}

bool AdvanceClockWithoutRunning(int64_t delta_ms) {
  State& s = S();
  std::vector<CefThreadId> woken;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.running) return false;
    if (!s.virtual_clock) {
      LOG(WARNING) << "AdvanceClockWithoutRunning: the engine runs on the real clock";
      return false;
    }
    s.virtual_now += std::max<int64_t>(delta_ms, 0);
    MoveDueTasksLocked(s, s.virtual_now, woken);
  }
  WakeCallingThreads(woken);
  return true;
}

size_t PendingDelayedTaskCount() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.delayed.size();
}

void SetQueueWakeHook(QueueWakeHook hook, void* context) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.wake_hook = hook;
  s.wake_context = context;
}

namespace {

// The UI thread's work announced once when the outermost slice ends, however it ends.
class SliceScope {
 public:
  SliceScope() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.ui_slice_depth;
    ++s.ui_slices;
  }
  ~SliceScope() {
    State& s = S();
    std::vector<CefThreadId> woken;
    std::optional<int64_t> next;
    QueueWakeHook hook;
    void* context;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (--s.ui_slice_depth > 0 || !s.running) return;
      // The real clock may have passed a due time that its timer thread has not acted on yet.
      const int64_t now = NowLocked(s);
      MoveDueTasksLocked(s, now, woken);
      if (!s.queues[TID_UI].tasks.empty()) {
        next = 0;
      } else {
        for (const auto& [due, delayed] : s.delayed) {  // in due order
          if (delayed.thread_id != TID_UI) continue;
          next = due.first - now;
          break;
        }
      }
      hook = s.wake_hook;
      context = s.wake_context;
    }
    WakeCallingThreads(woken);
    if (hook && next) hook(TID_UI, *next, context);
  }
  SliceScope(const SliceScope&) = delete;
  SliceScope& operator=(const SliceScope&) = delete;
};

// Queues the delayed tasks whose time has come, as the timer thread would (it may lag behind).
void QueueDueTasks() {
  State& s = S();
  std::vector<CefThreadId> woken;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.running) return;
    MoveDueTasksLocked(s, NowLocked(s), woken);
  }
  WakeCallingThreads(woken);
}

}  // namespace

int RunUiWorkSlice(std::chrono::milliseconds budget) {
  const auto end = std::chrono::steady_clock::now() + budget;
  SliceScope slice;
  int ran = 0;
  do {
    QueueDueTasks();
    if (RunPendingTasksOnCurrentThread(1) == 0) break;
    ++ran;
  } while (std::chrono::steady_clock::now() < end);
  return ran;
}

int UiWorkSliceCount() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.ui_slices;
}

}  // namespace cef_sim
