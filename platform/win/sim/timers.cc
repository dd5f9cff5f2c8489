// Timers and the virtual clock behind them, the tick count, the performance counter and Sleep.
#include <algorithm>
#include <thread>

#include "platform/win/sim/desktop.h"

using namespace win_sim::internal;

namespace {
// QueryPerformanceCounter multiplies the millisecond tick count by this value divided by 1000, so
// each millisecond is 10000 counts and 5 ms reads as 50000.
constexpr LONGLONG kCounterFrequency = 10000000;  // 10 MHz, as on current Windows
// A new thread timer's id is this base plus the desktop's next_thread_timer_id, which each new
// thread timer increments, so consecutive thread timers get consecutive ids.
constexpr UINT_PTR kFirstThreadTimerId = 0x7FF0;

// Threads that run a loop of their own (an arrival callback) wait for their tasks, not in
// GetMessageW: while the clock follows real time, this thread tells each when one of its timers
// falls due, once for each due time.
void AnnounceDueTimers() {
  auto& desktop = GetDesktop();
  std::unique_lock<std::mutex> lock(desktop.mutex);
  // Runs for the life of its detached thread. Each pass scans under the desktop mutex, and the
  // waits below release the mutex while asleep.
  for (;;) {
    std::optional<std::chrono::steady_clock::time_point> next;
    if (desktop.real_time_since) {
      const std::uint64_t now = ClockNowLocked();
      for (auto& timer : desktop.timers) {
        // Skips timers already announced since their last arming, because ArmTimerLocked clears
        // the flag. Also skips timers whose thread registered no arrival callback.
        if (timer.announced || !desktop.arrival_callbacks.count(timer.thread)) continue;
        if (timer.due <= now) {
          timer.announced = true;
          NotifyLocked(timer.thread);
          continue;
        }
        // For a timer still ahead, this is the real moment it falls due. The earliest such moment
        // is kept so the wait below ends in time for it.
        const auto at = RealTimeOfLocked(timer.due);
        if (at && (!next || *at < *next)) next = at;
      }
    }
    // A timed wait ends at the earliest due time. Any wake-up, whether timed or from a notify,
    // only leads to a new scan.
    if (next) {
      desktop.timers_changed.wait_until(lock, *next);
    } else {
      // Either nothing is ahead or the clock is frozen, so this sleeps until timers_changed is
      // notified, for example by ArmTimerLocked or a mode switch.
      desktop.timers_changed.wait(lock);
    }
  }
}
}  // namespace

namespace win_sim::internal {

// A frozen clock returns clock_ms. A following clock adds the steady-clock time since
// real_time_since, so clock_ms 1000 plus 250 ms elapsed gives 1250. The caller holds the desktop
// mutex.
std::uint64_t ClockNowLocked() {
  const auto& desktop = GetDesktop();
  if (!desktop.real_time_since) return desktop.clock_ms;
  const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - *desktop.real_time_since);
  return desktop.clock_ms + static_cast<std::uint64_t>(real.count());
}

// Maps a clock reading to the steady-clock moment the clock reaches it, or nullopt while frozen.
// With clock_ms 1000, a due time of 1300 maps to real_time_since plus 300 ms.
std::optional<std::chrono::steady_clock::time_point> RealTimeOfLocked(std::uint64_t clock_ms) {
  const auto& desktop = GetDesktop();
  if (!desktop.real_time_since) return std::nullopt;
  // A time the clock has passed by an advance lies before the clock began to follow.
  const std::uint64_t followed = clock_ms > desktop.clock_ms ? clock_ms - desktop.clock_ms : 0;
  return *desktop.real_time_since + std::chrono::milliseconds(followed);
}

// Clearing announced makes the announcer treat the new due time as fresh. The notify wakes it to
// recompute its wait.
void ArmTimerLocked(Timer& timer, std::uint64_t due) {
  timer.due = due;
  timer.announced = false;
  GetDesktop().timers_changed.notify_all();
}

}  // namespace win_sim::internal

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
  auto& desktop = GetDesktop();
  std::lock_guard<std::mutex> lock(desktop.mutex);
  const DWORD self = GetCurrentThreadId();
  // Only the thread that owns a window may set timers on it.
  if (hwnd) {
    Window* window = FindWindowLocked(hwnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (window->thread_id != self) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  // A window timer is named by its id; a thread timer gets a new id unless it names its own.
  Timer* existing = nullptr;
  for (auto& timer : desktop.timers) {
    // A thread timer also matches on the calling thread, so two threads may each hold a thread
    // timer with the same id. If several timers match, the last one wins.
    if (timer.hwnd == hwnd && timer.id == id && (hwnd || timer.thread == self)) existing = &timer;
  }
  // A thread timer that does not name one of the caller's own timers gets a fresh id, and the id
  // passed in is ignored.
  if (!hwnd && !existing) id = kFirstThreadTimerId + desktop.next_thread_timer_id++;
  const std::uint64_t due = ClockNowLocked() + elapse;
  // Re-setting an existing timer keeps its serial and its place in the list, but takes the new
  // elapse, procedure and due time.
  if (!existing) {
    existing = &desktop.timers.emplace_back(
        Timer{hwnd, id, elapse, due, procedure, self, desktop.next_serial++});
  }
  existing->elapse = elapse;
  existing->proc = procedure;
  ArmTimerLocked(*existing, due);
  NotifyLocked(self);
  // A window timer with id 0 reports 1, so the result still reads as success. A thread timer
  // returns its assigned id.
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto& desktop = GetDesktop();
  std::lock_guard<std::mutex> lock(desktop.mutex);
  const DWORD self = GetCurrentThreadId();
  // A thread timer matches only when the caller's thread owns it, so one thread cannot kill
  // another's thread timer.
  auto removed = std::erase_if(desktop.timers, [&](const Timer& t) {
    return t.hwnd == hwnd && t.id == id && (hwnd || t.thread == self);
  });
  if (removed == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

DWORD GetTickCount() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  return TickCountLocked();
}

ULONGLONG GetTickCount64() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  return TickCount64Locked();
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = kCounterFrequency;
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  // Derived from the millisecond tick count, so the counter only moves in steps of 10000.
  count->QuadPart = static_cast<LONGLONG>(TickCount64Locked()) * (kCounterFrequency / 1000);
  return TRUE;
}

void Sleep(DWORD milliseconds) {
  // Advances the virtual clock instead of blocking. The yield lets other threads react to the
  // advance.
  win_sim::AdvanceClock(milliseconds);
  std::this_thread::yield();
}

namespace win_sim {

std::uint64_t ClockMs() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  return ClockNowLocked();
}

void SetClockFollowsRealTime(bool on) {
  auto& desktop = GetDesktop();
  std::lock_guard<std::mutex> lock(desktop.mutex);
  // Does nothing when the clock is already in the requested mode.
  if (on == desktop.real_time_since.has_value()) return;
  if (on) {
    desktop.real_time_since = std::chrono::steady_clock::now();
    // The announcer thread is started only while announcer_started is unset.
    if (!desktop.announcer_started) {
      desktop.announcer_started = true;
      std::thread(&AnnounceDueTimers).detach();
    }
  } else {
    // Folds the elapsed real time into clock_ms before unfreezing, so the clock does not jump
    // back.
    desktop.clock_ms = ClockNowLocked();
    desktop.real_time_since.reset();
  }
  WakeAllLocked();
}

namespace {
std::mutex g_listener_mutex;
std::function<void(std::uint64_t)> g_listener;
}  // namespace

void AdvanceClock(std::uint64_t milliseconds) {
  // Zero is ignored, so the listener is never told of an empty advance.
  if (milliseconds == 0) return;
  {
    auto& desktop = GetDesktop();
    std::lock_guard<std::mutex> lock(desktop.mutex);
    desktop.clock_ms += milliseconds;
    WakeAllLocked();
  }
  // The listener is copied under its own mutex and called with no lock held, so it may call
  // SetClockListener or the clock functions.
  std::function<void(std::uint64_t)> listener;
  {
    std::lock_guard<std::mutex> lock(g_listener_mutex);
    listener = g_listener;
  }
  if (listener) listener(milliseconds);
}

void SetClockListener(std::function<void(std::uint64_t)> listener) {
  std::lock_guard<std::mutex> lock(g_listener_mutex);
  g_listener = std::move(listener);
}

std::vector<TimerInfo> Timers() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  std::vector<TimerInfo> result;
  for (const auto& t : GetDesktop().timers) {
    // The last field only records whether a procedure was given.
    result.push_back(TimerInfo{t.hwnd, t.id, t.elapse, t.due, t.thread, t.proc != nullptr});
  }
  return result;
}

}  // namespace win_sim
