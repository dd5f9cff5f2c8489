// Per-thread message queues: sent messages (across threads too), posted messages, the quit flag
// and timers, retrieved in Windows' order (sent, posted, WM_QUIT, timers: the desktop has no input
// queue or paint of its own); window procedures and DefWindowProcW. A queue holds at most the
// posted-message quota; sent messages, hook calls, timers and the quit flag are not counted. Posts
// refused for the quota, posts that went in behind a crowded queue and the messages each thread
// took are counted for tests, and a test can keep a queue full.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "platform/win/sim/desktop.h"
#include "platform/win/sim/sim_internal.h"

namespace win_sim::internal {

#define ORVEL_THREAD_MESSAGES_ONLY (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))

LRESULT CallProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  WNDPROC proc;
  {
    auto& desktop = GetDesktop();
    std::lock_guard<std::mutex> lock(desktop.mutex);
    Window* window = FindWindowLocked(hwnd);
    if (!window) return 0;
    proc = window->proc;
    RecordLocked(&desktop.procedure_calls, hwnd, message, wparam, lparam);
  }
  return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

namespace {

// What InSendMessageEx reports on this thread: set while it handles a window message another
// thread sent, and back to what it was when the handler returns.
thread_local DWORD t_in_send_state = ISMEX_NOSEND;

// Threads waiting idle may have been refused the clock's advance while an answer was owed.
void WakeIdleThreadsLocked() {
  for (auto& [thread, queue] : GetDesktop().queues) {
    if (queue.idle) queue.wake.notify_all();
  }
}

// Runs the messages other threads sent to this one. Holds `lock` on entry and on return.
bool RunSentMessagesLocked(ThreadQueue& queue, std::unique_lock<std::mutex>& lock) {
  bool ran = false;
  while (!queue.sent.empty()) {
    auto sent = queue.sent.front();
    queue.sent.pop_front();
    ++queue.answering;
    lock.unlock();
    LRESULT result;
    if (sent->call) {
      result = sent->call();
    } else {
      const DWORD outer_state = std::exchange(t_in_send_state, ISMEX_SEND);
      result = CallProcedure(sent->hwnd, sent->message, sent->wparam, sent->lparam);
      t_in_send_state = outer_state;
    }
    lock.lock();
    --queue.answering;
    sent->result = result;
    sent->answered_ms = GetDesktop().clock_ms;
    sent->done = true;
    NotifyLocked(sent->sender);
    WakeIdleThreadsLocked();
    ran = true;
  }
  return ran;
}

bool IsSelfOrDescendantLocked(HWND ancestor, HWND hwnd) {
  while (hwnd) {
    if (hwnd == ancestor) return true;
    Window* window = FindWindowLocked(hwnd);
    if (!window) return false;
    hwnd = window->parent;
  }
  return false;
}

bool MatchesLocked(HWND msg_hwnd, UINT message, HWND filter, UINT min, UINT max) {
  if (filter == ORVEL_THREAD_MESSAGES_ONLY) {
    if (msg_hwnd) return false;
  } else if (filter && !IsSelfOrDescendantLocked(filter, msg_hwnd)) {
    return false;
  }
  if (min == 0 && max == 0) return true;
  return message >= min && message <= max;
}

Timer* DueTimerLocked(DWORD thread, HWND filter, UINT min, UINT max) {
  auto& desktop = GetDesktop();
  Timer* best = nullptr;
  for (auto& timer : desktop.timers) {
    if (timer.thread != thread || timer.due > desktop.clock_ms) continue;
    if (!MatchesLocked(timer.hwnd, WM_TIMER, filter, min, max)) continue;
    if (!best || timer.due < best->due || (timer.due == best->due && timer.serial < best->serial)) {
      best = &timer;
    }
  }
  return best;
}

// Windows' default posted-message quota of a thread's queue, or ORVEL_SIM_POST_QUOTA's number
// (0: none), read as the process starts.
std::size_t QuotaFromEnvironment() {
  constexpr std::size_t kWindowsDefaultQuota = 10000;
  const char* text = std::getenv("ORVEL_SIM_POST_QUOTA");
  if (!text || !*text) return kWindowsDefaultQuota;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  return *end == '\0' ? static_cast<std::size_t>(value) : kWindowsDefaultQuota;
}

const std::size_t g_environment_quota = QuotaFromEnvironment();
std::size_t g_post_quota = g_environment_quota;  // under the desktop's mutex

// Threads whose next post is refused (RefuseNextPost), under the desktop's mutex. Lives for the
// whole process: threads may post while it ends.
std::set<DWORD>& RefusedNextPosts() {
  static auto* threads = new std::set<DWORD>;
  return *threads;
}

// Posts refused for the quota, by posting thread, target thread and message; under the desktop's
// mutex.
std::map<std::tuple<DWORD, DWORD, UINT>, std::uint64_t> g_refused_posts;
// Posts that went in behind at least half the quota, keyed the same; posted messages taken, by
// thread. Under the desktop's mutex.
std::map<std::tuple<DWORD, DWORD, UINT>, std::uint64_t> g_crowded_posts;
std::map<DWORD, std::uint64_t> g_posted_taken;

std::vector<PostCount> PostCountsLocked(
    const std::map<std::tuple<DWORD, DWORD, UINT>, std::uint64_t>& counted) {
  std::vector<PostCount> counts;
  for (const auto& [key, count] : counted) {
    const auto& [posting_thread, target_thread, message] = key;
    counts.push_back(PostCount{posting_thread, target_thread, message, count});
  }
  return counts;
}

bool PostLocked(DWORD thread, const MSG& msg) {
  ThreadQueue& queue = QueueLocked(thread);
  if (RefusedNextPosts().erase(thread) > 0 || IsQueueFullLocked(queue)) {
    ++g_refused_posts[{GetCurrentThreadId(), thread, msg.message}];
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  if (g_post_quota != 0 && queue.posted.size() >= g_post_quota / 2)
    ++g_crowded_posts[{GetCurrentThreadId(), thread, msg.message}];
  queue.posted.push_back(msg);
  NotifyLocked(thread);
  return true;
}

// Takes a posted message out of the queue.
void TakePostedLocked(DWORD thread, ThreadQueue& queue, std::deque<MSG>::iterator message) {
  const bool was_full = IsQueueFullLocked(queue);
  queue.posted.erase(message);
  ++g_posted_taken[thread];
  if (was_full) RefillKeptFullLocked(thread, queue);
}

// Sent messages first, then posted messages, the quit flag, and due timers.
bool RetrieveLocked(DWORD thread, ThreadQueue& queue, HWND filter, UINT min, UINT max, bool remove,
                    MSG* out, std::unique_lock<std::mutex>& lock) {
  RunSentMessagesLocked(queue, lock);
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!MatchesLocked(it->hwnd, it->message, filter, min, max)) continue;
    *out = *it;
    if (remove) TakePostedLocked(thread, queue, it);
    return true;
  }
  if (queue.quit) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quit_code), 0, TickCountLocked(), {0, 0}};
    if (remove) queue.quit = false;
    return true;
  }
  if (Timer* timer = DueTimerLocked(thread, filter, min, max)) {
    *out = MSG{timer->hwnd, WM_TIMER, timer->id, reinterpret_cast<LPARAM>(timer->proc),
               TickCountLocked(), {0, 0}};
    if (remove) timer->due = GetDesktop().clock_ms + timer->elapse;
    return true;
  }
  return false;
}

// True while a thread other than `self` owes an answer to a sent message or a hook call: one waits
// in its queue (it may not have woken yet), or one runs there and the thread is not idle in a
// message loop inside it. A thread inside BusyFor waits on the clock itself and owes nothing.
bool AnswerOwedLocked(DWORD self) {
  auto& desktop = GetDesktop();
  for (const auto& [thread, queue] : desktop.queues) {
    if (thread == self || desktop.busy_until.count(thread)) continue;
    if (!queue.sent.empty() || (queue.answering > 0 && !queue.idle)) return true;
  }
  return false;
}

// With the idle advance on, moves the clock to this thread's next timer, but only when the whole
// desktop is idle: time does not leap while another thread still works on an answer (a key waits
// for its hook meanwhile). True when it moved.
bool AdvanceToOwnTimerLocked(DWORD thread) {
  auto& desktop = GetDesktop();
  if (!desktop.advance_when_idle || AnswerOwedLocked(thread)) return false;
  bool found = false;
  std::uint64_t next = 0;
  for (const auto& timer : desktop.timers) {
    if (timer.thread != thread) continue;
    if (!found || timer.due < next) next = timer.due;
    found = true;
  }
  if (!found || next <= desktop.clock_ms) return false;
  desktop.clock_ms = next;
  WakeAllLocked();
  return true;
}

// Waits for something to arrive for a thread that found nothing to take: returns at once when a
// sent message waits or the clock moved to one of its timers.
void WaitIdleLocked(DWORD self, ThreadQueue& queue, std::unique_lock<std::mutex>& lock) {
  if (!queue.sent.empty() || AdvanceToOwnTimerLocked(self)) return;
  auto& desktop = GetDesktop();
  queue.idle = true;
  if (queue.answering) WakeIdleThreadsLocked();  // a loop inside a call: no answer owed here now
  desktop.busy_changed.notify_all();
  queue.wake.wait(lock);
  queue.idle = false;
}

wchar_t CharForKey(WPARAM key) {
  if (key >= 'A' && key <= 'Z') return static_cast<wchar_t>(key - 'A' + 'a');
  if (key >= '0' && key <= '9') return static_cast<wchar_t>(key);
  switch (key) {
    case 0x08: return L'\b';
    case 0x09: return L'\t';
    case 0x0D: return L'\r';
    case 0x1B: return 0x1B;
    case 0x20: return L' ';
    default: return 0;
  }
}

}  // namespace

LRESULT Send(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  const DWORD self = GetCurrentThreadId();
  auto& desktop = GetDesktop();
  std::unique_lock<std::mutex> lock(desktop.mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (window->thread_id == 0 || window->thread_id == self) {
    lock.unlock();
    return CallProcedure(hwnd, message, wparam, lparam);
  }
  auto sent = std::make_shared<SentMessage>(SentMessage{hwnd, message, wparam, lparam, self});
  ThreadQueue& target = QueueLocked(window->thread_id);
  target.sent.push_back(sent);
  NotifyLocked(window->thread_id);
  ThreadQueue& own = QueueLocked(self);
  while (!sent->done) {
    if (RunSentMessagesLocked(own, lock)) continue;
    own.wake.wait(lock);
  }
  return sent->result;
}

bool CallOnThread(DWORD thread, std::function<LRESULT()> call, int timeout_ms, LRESULT* result) {
  const DWORD self = GetCurrentThreadId();
  auto& desktop = GetDesktop();
  std::unique_lock<std::mutex> lock(desktop.mutex);
  const std::uint64_t deadline = desktop.clock_ms + static_cast<std::uint64_t>(timeout_ms);
  if (thread == self) {
    ThreadQueue& own = QueueLocked(self);
    ++own.answering;
    lock.unlock();
    *result = call();
    lock.lock();
    --own.answering;
    WakeIdleThreadsLocked();
    return timeout_ms < 0 || desktop.clock_ms <= deadline;
  }
  auto sent = std::make_shared<SentMessage>(SentMessage{nullptr, 0, 0, 0, self});
  sent->call = std::move(call);
  ThreadQueue& target = QueueLocked(thread);
  target.sent.push_back(sent);
  NotifyLocked(thread);
  ThreadQueue& own = QueueLocked(self);
  const auto safety_net =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kSafetyNetMs);
  auto waiting = [&] {
    return std::find(target.sent.begin(), target.sent.end(), sent) != target.sent.end();
  };
  while (!sent->done) {
    if (RunSentMessagesLocked(own, lock)) continue;
    if (timeout_ms >= 0) {
      bool give_up = desktop.clock_ms >= deadline;
      auto busy = desktop.busy_until.find(thread);
      if (!give_up && busy != desktop.busy_until.end() && busy->second > desktop.clock_ms &&
          waiting()) {
        // Nothing runs there before its task ends: the caller waits that long, or its timeout.
        const std::uint64_t step = std::min(busy->second, deadline) - desktop.clock_ms;
        lock.unlock();
        win_sim::AdvanceClock(step);
        lock.lock();
        continue;
      }
      if (!give_up && own.wake.wait_until(lock, safety_net) == std::cv_status::timeout) {
        give_up = !sent->done;
      }
      if (give_up) {
              // Not answered in time: withdraw it if it has not started; a late answer is dropped.
        auto& queue = target.sent;
        queue.erase(std::remove(queue.begin(), queue.end(), sent), queue.end());
        WakeIdleThreadsLocked();
        return false;
      }
    } else {
      own.wake.wait(lock);
    }
  }
  *result = sent->result;
  return timeout_ms < 0 || sent->answered_ms <= deadline;
}

}  // namespace win_sim::internal

using namespace win_sim::internal;

LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return Send(window, message, wparam, lparam);
}

DWORD InSendMessageEx(LPVOID) { return t_in_send_state; }

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wparam,
                        LPARAM lparam) {
  if (!procedure) return 0;
  {
    auto& desktop = GetDesktop();
    std::lock_guard<std::mutex> lock(desktop.mutex);
    RecordLocked(&desktop.procedure_calls, window, message, wparam, lparam);
  }
  return procedure(window, message, wparam, lparam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto& desktop = GetDesktop();
  std::unique_lock<std::mutex> lock(desktop.mutex);
  if (!window) {  // a message for the calling thread
    return PostLocked(GetCurrentThreadId(),
                      MSG{nullptr, message, wparam, lparam, TickCountLocked(), {0, 0}})
               ? TRUE
               : FALSE;
  }
  Window* target = FindWindowLocked(window);
  if (!target) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (target->thread_id == 0) {  // another simulated process handles it at once
    lock.unlock();
    CallProcedure(window, message, wparam, lparam);
    return TRUE;
  }
  return PostLocked(target->thread_id,
                    MSG{window, message, wparam, lparam, TickCountLocked(), {0, 0}})
             ? TRUE
             : FALSE;
}

// A thread gets its queue with its first message call; posting to one without fails.
BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
  auto& desktop = GetDesktop();
  std::unique_lock<std::mutex> lock(desktop.mutex);
  if (!desktop.queues.count(thread_id)) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return PostLocked(thread_id, MSG{nullptr, message, wparam, lparam, TickCountLocked(), {0, 0}})
             ? TRUE
             : FALSE;
}

void PostQuitMessage(int exit_code) {
  auto& desktop = GetDesktop();
  std::lock_guard<std::mutex> lock(desktop.mutex);
  ThreadQueue& queue = QueueLocked(GetCurrentThreadId());
  queue.quit = true;
  queue.quit_code = exit_code;
  NotifyLocked(GetCurrentThreadId());
}

BOOL GetMessageW(LPMSG msg, HWND window, UINT filter_min, UINT filter_max) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const DWORD self = GetCurrentThreadId();
  auto& desktop = GetDesktop();
  std::unique_lock<std::mutex> lock(desktop.mutex);
  if (window && window != ORVEL_THREAD_MESSAGES_ONLY && !FindWindowLocked(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  ThreadQueue& queue = QueueLocked(self);
  for (;;) {
    if (RetrieveLocked(self, queue, window, filter_min, filter_max, true, msg, lock)) {
      return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    WaitIdleLocked(self, queue, lock);
  }
}

BOOL WaitMessage() {
  const DWORD self = GetCurrentThreadId();
  std::unique_lock<std::mutex> lock(GetDesktop().mutex);
  ThreadQueue& queue = QueueLocked(self);
  for (;;) {
    // What a sent message did may be what the caller waits for: it looks again.
    if (RunSentMessagesLocked(queue, lock)) return TRUE;
    MSG msg;
    if (RetrieveLocked(self, queue, nullptr, 0, 0, false, &msg, lock)) return TRUE;
    WaitIdleLocked(self, queue, lock);
  }
}

BOOL PeekMessageW(LPMSG msg, HWND window, UINT filter_min, UINT filter_max, UINT remove) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD self = GetCurrentThreadId();
  auto& desktop = GetDesktop();
  std::unique_lock<std::mutex> lock(desktop.mutex);
  ThreadQueue& queue = QueueLocked(self);
  return RetrieveLocked(self, queue, window, filter_min, filter_max, (remove & PM_REMOVE) != 0, msg,
                        lock)
             ? TRUE
             : FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      wchar_t c = CharForKey(msg->wParam);
      if (c) {
        PostMessageW(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                     static_cast<WPARAM>(c), msg->lParam);
      }
      return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return TRUE;
    default:
      return FALSE;
  }
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    DWORD tick;
    {
      std::lock_guard<std::mutex> lock(GetDesktop().mutex);
      tick = TickCountLocked();
    }
    proc(msg->hwnd, WM_TIMER, msg->wParam, tick);
    return 0;
  }
  if (!msg->hwnd) return 0;
  {
    std::lock_guard<std::mutex> lock(GetDesktop().mutex);
    if (!FindWindowLocked(msg->hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  return CallProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || name[0] == L'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& desktop = GetDesktop();
  std::lock_guard<std::mutex> lock(desktop.mutex);
  const std::wstring key = AsciiLower(name);
  auto it = desktop.registered_messages.find(key);
  if (it != desktop.registered_messages.end()) return it->second;
  UINT id = 0xC000 + static_cast<UINT>(desktop.registered_messages.size());
  desktop.registered_messages.emplace(key, id);
  return id;
}

// No dialog of the system is modeless with its own keyboard interface, and the executable has no
// accelerator table: these only answer as Windows does for that case.
BOOL IsDialogMessageW(HWND, LPMSG) { return FALSE; }

HACCEL LoadAcceleratorsW(HINSTANCE, LPCWSTR) {
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

int TranslateAcceleratorW(HWND, HACCEL, LPMSG) { return 0; }

namespace win_sim {

void SetMessageArrivalCallback(DWORD thread_id, std::function<void()> callback) {
  auto& desktop = GetDesktop();
  std::lock_guard<std::mutex> lock(desktop.mutex);
  if (callback) {
    desktop.arrival_callbacks[thread_id] = std::move(callback);
  } else {
    desktop.arrival_callbacks.erase(thread_id);
  }
}

void BusyFor(std::uint64_t milliseconds) {
  const DWORD self = GetCurrentThreadId();
  auto& desktop = GetDesktop();
  std::unique_lock<std::mutex> lock(desktop.mutex);
  const std::uint64_t until = desktop.clock_ms + milliseconds;
  desktop.busy_until[self] = until;
  desktop.busy_changed.notify_all();
  WakeAllLocked();
  ThreadQueue& own = QueueLocked(self);
  const auto safety_net =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kSafetyNetMs);
  while (desktop.busy_until.count(self) && desktop.clock_ms < until) {
    if (own.wake.wait_until(lock, safety_net) == std::cv_status::timeout) break;
  }
  desktop.busy_until.erase(self);
  desktop.busy_changed.notify_all();
}

bool WaitUntilBusy(DWORD thread_id) {
  auto& desktop = GetDesktop();
  std::unique_lock<std::mutex> lock(desktop.mutex);
  return desktop.busy_changed.wait_for(lock, std::chrono::milliseconds(kSafetyNetMs),
                                       [&] { return desktop.busy_until.count(thread_id) != 0; });
}

bool WaitUntilIdle(DWORD thread_id) {
  auto& desktop = GetDesktop();
  std::unique_lock<std::mutex> lock(desktop.mutex);
  return desktop.busy_changed.wait_for(lock, std::chrono::milliseconds(kSafetyNetMs), [&] {
    auto it = desktop.queues.find(thread_id);
    return it != desktop.queues.end() && it->second.idle && it->second.posted.empty() &&
           it->second.sent.empty();
  });
}

void SetPostQuota(std::size_t quota) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  g_post_quota = quota;
}

std::size_t PostQuota() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  return g_post_quota;
}

void RefuseNextPost(DWORD thread_id) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  RefusedNextPosts().insert(thread_id);
}

std::vector<RefusedPost> RefusedPostCounts() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  return PostCountsLocked(g_refused_posts);
}

std::uint64_t RefusedPosts(DWORD posting_thread) {
  std::uint64_t sum = 0;
  for (const RefusedPost& refused : RefusedPostCounts()) {
    if (refused.posting_thread == posting_thread) sum += refused.count;
  }
  return sum;
}

std::vector<PostCount> CrowdedPostCounts() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  return PostCountsLocked(g_crowded_posts);
}

std::uint64_t PostedMessagesTaken(DWORD thread_id) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  auto taken = g_posted_taken.find(thread_id);
  return taken == g_posted_taken.end() ? 0 : taken->second;
}

void KeepQueueFull(DWORD thread_id, UINT message) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  QueueLocked(thread_id).kept_full_by = message;
}

void StopKeepingQueueFull(DWORD thread_id) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  QueueLocked(thread_id).kept_full_by.reset();
}

namespace internal {

void ResetPostQuotaLocked() {
  g_post_quota = g_environment_quota;
  RefusedNextPosts().clear();
  g_refused_posts.clear();
  g_crowded_posts.clear();
  g_posted_taken.clear();
}

bool IsQueueFullLocked(const ThreadQueue& queue) {
  return g_post_quota != 0 && queue.posted.size() >= g_post_quota;
}

void RefillKeptFullLocked(DWORD thread, ThreadQueue& queue) {
  if (!queue.kept_full_by) return;
  bool refilled = false;
  while (!IsQueueFullLocked(queue)) {
    queue.posted.push_back(MSG{nullptr, *queue.kept_full_by, 0, 0, TickCountLocked(), {0, 0}});
    refilled = true;
  }
  if (refilled) NotifyLocked(thread);
}

}  // namespace internal

void SetClockAdvancesWhenIdle(bool on) {
  auto& desktop = GetDesktop();
  std::lock_guard<std::mutex> lock(desktop.mutex);
  desktop.advance_when_idle = on;
  WakeAllLocked();
}

}  // namespace win_sim
