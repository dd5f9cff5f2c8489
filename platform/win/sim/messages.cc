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
#include <optional>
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

// Runs the messages other threads sent to this one. Holds `lock` on entry and on return.
bool RunSentMessagesLocked(ThreadQueue& queue, std::unique_lock<std::mutex>& lock) {
  bool ran = false;
  while (!queue.sent.empty()) {
    auto sent = queue.sent.front();
    queue.sent.pop_front();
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
    sent->result = result;
    sent->answered_ms = ClockNowLocked();
    sent->done = true;
    NotifyLocked(sent->sender);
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
  const std::uint64_t now = ClockNowLocked();
  Timer* best = nullptr;
  for (auto& timer : desktop.timers) {
    if (timer.thread != thread || timer.due > now) continue;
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
    if (remove) ArmTimerLocked(*timer, ClockNowLocked() + timer->elapse);
    return true;
  }
  return false;
}

// The real instant at which the earliest of the thread's timers that the filter takes falls due,
// while the clock follows real time. Timers already due that the filter leaves wake nothing.
std::optional<std::chrono::steady_clock::time_point> NextOwnTimerLocked(DWORD thread, HWND filter,
                                                                        UINT min, UINT max) {
  auto& desktop = GetDesktop();
  if (!desktop.real_time_since) return std::nullopt;
  const std::uint64_t now = ClockNowLocked();
  std::optional<std::uint64_t> next;
  for (const auto& timer : desktop.timers) {
    if (timer.thread != thread || timer.due <= now) continue;
    if (!MatchesLocked(timer.hwnd, WM_TIMER, filter, min, max)) continue;
    if (!next || timer.due < *next) next = timer.due;
  }
  if (!next) return std::nullopt;
  return RealTimeOfLocked(*next);
}

// The timer of this thread that a WM_TIMER names, when it runs that procedure.
bool IsOwnTimerLocked(HWND hwnd, UINT_PTR id, TIMERPROC procedure) {
  const DWORD self = GetCurrentThreadId();
  const auto& timers = GetDesktop().timers;
  return std::any_of(timers.begin(), timers.end(), [&](const Timer& timer) {
    return timer.hwnd == hwnd && timer.id == id && timer.thread == self && timer.proc == procedure;
  });
}

// Waits for something to arrive for a thread that found nothing to take (a sent or posted
// message, a quit, any wake) or, while the clock follows real time, until the earliest of its
// timers that the filter takes falls due. Returns at once when a sent message waits.
void WaitIdleLocked(DWORD self, ThreadQueue& queue, HWND filter, UINT min, UINT max,
                    std::unique_lock<std::mutex>& lock) {
  if (!queue.sent.empty()) return;
  auto& desktop = GetDesktop();
  queue.idle = true;
  desktop.busy_changed.notify_all();
  if (const auto timer = NextOwnTimerLocked(self, filter, min, max)) {
    queue.wake.wait_until(lock, *timer);
  } else {
    queue.wake.wait(lock);
  }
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
  const std::uint64_t deadline = ClockNowLocked() + static_cast<std::uint64_t>(timeout_ms);
  if (thread == self) {
    lock.unlock();
    *result = call();
    lock.lock();
    return timeout_ms < 0 || ClockNowLocked() <= deadline;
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
      const std::uint64_t now = ClockNowLocked();
      bool give_up = now >= deadline;
      auto busy = desktop.busy_until.find(thread);
      if (!give_up && busy != desktop.busy_until.end() && busy->second > now && waiting()) {
        // Nothing runs there before its task ends: the caller waits that long, or its timeout.
        const std::uint64_t step = std::min(busy->second, deadline) - now;
        lock.unlock();
        win_sim::AdvanceClock(step);
        lock.lock();
        continue;
      }
      if (!give_up) {
        // Woken by the answer, by a move of the clock, or by the real time reaching the timeout.
        const auto timeout_at = RealTimeOfLocked(deadline);
        const bool by_clock = timeout_at && *timeout_at < safety_net;
        if (own.wake.wait_until(lock, by_clock ? *timeout_at : safety_net) ==
                std::cv_status::timeout &&
            !by_clock) {
          give_up = !sent->done;
        }
      }
      if (give_up) {
        // Not answered in time: withdraw it if it has not started; a late answer is dropped.
        auto& queue = target.sent;
        queue.erase(std::remove(queue.begin(), queue.end(), sent), queue.end());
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
    WaitIdleLocked(self, queue, window, filter_min, filter_max, lock);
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
    WaitIdleLocked(self, queue, nullptr, 0, 0, lock);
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

// A WM_TIMER with a procedure calls it instead of the window procedure, and only for a timer that
// this thread set with that procedure: another program can post a WM_TIMER with any lParam, and
// Windows ignores one whose procedure no timer of the thread's has.
LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    DWORD tick;
    {
      std::lock_guard<std::mutex> lock(GetDesktop().mutex);
      if (!IsOwnTimerLocked(msg->hwnd, msg->wParam, proc)) return 0;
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
  desktop.timers_changed.notify_all();  // its timers are told of from now on, or no longer
}

void BusyFor(std::uint64_t milliseconds) {
  const DWORD self = GetCurrentThreadId();
  auto& desktop = GetDesktop();
  std::unique_lock<std::mutex> lock(desktop.mutex);
  const std::uint64_t until = ClockNowLocked() + milliseconds;
  desktop.busy_until[self] = until;
  desktop.busy_changed.notify_all();
  WakeAllLocked();
  ThreadQueue& own = QueueLocked(self);
  const auto safety_net =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kSafetyNetMs);
  while (desktop.busy_until.count(self) && ClockNowLocked() < until) {
    const auto end = RealTimeOfLocked(until);
    if (own.wake.wait_until(lock, end ? std::min(*end, safety_net) : safety_net) ==
            std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= safety_net) {
      break;
    }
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

}  // namespace win_sim
