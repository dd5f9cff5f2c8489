// The window state of the simulated desktop and what tests read from it.
#include "platform/win/sim/desktop.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/win/sim/sim_internal.h"

namespace win_sim::internal {

namespace {
// Cap on each message log. Once a log holds this many records, RecordLocked drops the oldest
// tenth, 10000 records.
constexpr size_t kMaxLoggedCalls = 100000;
constexpr std::uintptr_t kFirstHandle = 0x000100A4;
constexpr DWORD kTickBase = 10000;  // the clock's tick count when the desktop starts
}  // namespace

// Declared ahead because GetDesktop's first call uses it.
void ResetWindowsLocked();

// The desktop lives until the process ends. It is set up on first use (the set-up itself uses it).
Desktop& GetDesktop() {
  static Desktop* const desktop = new Desktop();
  static std::atomic<int> state{0};  // 0 new, 1 being set up, 2 ready
  // Lets the thread running the set-up call GetDesktop again from inside ResetWindowsLocked
  // without waiting on itself at state 1.
  thread_local bool setting_up = false;
  if (setting_up || state.load(std::memory_order_acquire) == 2) return *desktop;
  int expected = 0;
  // Only the thread that moves the state from 0 to 1 sets up the desktop; any other thread yields
  // until it reads 2.
  if (state.compare_exchange_strong(expected, 1)) {
    setting_up = true;
    {
      std::lock_guard<std::mutex> lock(desktop->mutex);
      ResetWindowsLocked();
    }
    setting_up = false;
    // The release store pairs with the acquire loads, so a thread that reads 2 also sees the
    // set-up windows.
    state.store(2, std::memory_order_release);
  } else {
    while (state.load(std::memory_order_acquire) != 2) std::this_thread::yield();
  }
  return *desktop;
}

Window* FindWindowLocked(HWND hwnd) {
  auto& desktop = GetDesktop();
  auto it = desktop.windows.find(hwnd);
  return it == desktop.windows.end() ? nullptr : it->second.get();
}

// A thread id not seen before gets an empty queue created and returned.
ThreadQueue& QueueLocked(DWORD thread_id) { return GetDesktop().queues[thread_id]; }

void NotifyLocked(DWORD thread) {
  auto& desktop = GetDesktop();
  ThreadQueue& queue = QueueLocked(thread);
  queue.idle = false;  // it has something to take now
  queue.wake.notify_all();
  // The arrival callback runs with the desktop mutex still held.
  auto callback = desktop.arrival_callbacks.find(thread);
  if (callback != desktop.arrival_callbacks.end()) callback->second();
}

// Wakes the timer announcer, every queue's waiters and every arrival callback, so each one looks
// at the state again, as after a reset.
void WakeAllLocked() {
  auto& desktop = GetDesktop();
  desktop.timers_changed.notify_all();
  for (auto& [thread, queue] : desktop.queues) queue.wake.notify_all();
  for (auto& [thread, callback] : desktop.arrival_callbacks) callback();
}

std::wstring ClassKey(const std::wstring& name) { return AsciiLower(name); }

bool IsTopLevel(const Window& window) { return !window.parent && !window.message_only; }

// Message-only and minimized windows get an empty client rectangle at the window's top-left
// corner.
RECT ClientRectOf(const Window& window) {
  RECT client = window.rect;
  if (window.message_only || (window.style & WS_MINIMIZE)) {
    return RECT{client.left, client.top, client.left, client.top};
  }
  // On an empty rectangle, AdjustWindowRectEx yields the frame as negative left and top and
  // positive right and bottom, and these are taken off the window. For example, window
  // (100,100,400,300) with frame (-8,-31,8,8) gives client (108,131,392,292). A menu counts only
  // for non-child windows, since a child's menu field holds its id.
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, window.style,
                     window.menu != nullptr && !(window.style & WS_CHILD) ? TRUE : FALSE,
                     window.ex_style);
  client.left -= frame.left;
  client.top -= frame.top;
  client.right -= frame.right;
  client.bottom -= frame.bottom;
  // A window smaller than its frame gets an empty client area rather than an inverted one.
  if (client.right < client.left) client.right = client.left;
  if (client.bottom < client.top) client.bottom = client.top;
  return client;
}

void RecordLocked(std::vector<MessageRecord>* log, HWND hwnd, UINT message, WPARAM wparam,
                  LPARAM lparam) {
  if (log->size() >= kMaxLoggedCalls) log->erase(log->begin(), log->begin() + kMaxLoggedCalls / 10);
  log->push_back(MessageRecord{hwnd, message, wparam, lparam});
}

ULONGLONG TickCount64Locked() { return kTickBase + ClockNowLocked(); }
// Truncated to 32 bits, so it wraps as GetTickCount does while the 64-bit count keeps going.
DWORD TickCountLocked() { return static_cast<DWORD>(TickCount64Locked()); }

void ResetWindows() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  ResetWindowsLocked();
}

// System classes, registered messages and arrival callbacks outlive the reset. Windows, queue
// contents, timers, the clock, the counters, the logs and activation all start over.
void ResetWindowsLocked() {
  auto& desktop = GetDesktop();
  desktop.windows.clear();
  desktop.z_order.clear();
  std::erase_if(desktop.classes, [](const auto& c) { return !c->system; });
  for (auto& [thread, queue] : desktop.queues) {
    queue.posted.clear();
    // Sent messages still queued are marked done before the queue drops them.
    for (auto& sent : queue.sent) sent->done = true;
    queue.sent.clear();
    queue.quit = false;
    queue.quit_code = 0;
    queue.kept_full_by.reset();
  }
  ResetPostQuotaLocked();
  desktop.timers.clear();
  desktop.busy_until.clear();
  // Threads waiting on busy_changed are woken now that no thread counts as busy.
  desktop.busy_changed.notify_all();
  desktop.clock_ms = 0;
  desktop.real_time_since.reset();
  desktop.next_handle = kFirstHandle;
  desktop.next_serial = 0;
  desktop.next_thread_timer_id = 0;
  desktop.procedure_calls.clear();
  desktop.def_window_proc_calls.clear();
  desktop.destroyed.clear();
  desktop.active = desktop.foreground = desktop.focus = nullptr;
  ResetMonitorsLocked();
  // The shell windows are made again after the handle and serial counters were reset and all
  // windows cleared, so they are the first windows after each reset.
  ForgetShellWindowsLocked();
  CreateShellWindowsLocked();
  WakeAllLocked();
}

}  // namespace win_sim::internal

namespace win_sim {

using namespace internal;

namespace {

// Enabled is the absence of WS_DISABLED; of the properties, only their names are copied.
WindowInfo InfoOf(const Window& w) {
  WindowInfo info{};
  info.hwnd = w.hwnd;
  info.class_name = w.window_class->name;
  info.title = w.title;
  info.style = w.style;
  info.ex_style = w.ex_style;
  info.rect = w.rect;
  info.parent = w.parent;
  info.owner = w.owner;
  info.message_only = w.message_only;
  info.visible = w.visible;
  info.enabled = !(w.style & WS_DISABLED);
  info.topmost = (w.ex_style & WS_EX_TOPMOST) != 0;
  info.show_command = w.show_command;
  info.thread_id = w.thread_id;
  info.process_id = w.process_id;
  info.user_data = w.user_data;
  info.display_affinity = w.display_affinity;
  info.icon_small = w.icon_small;
  info.icon_big = w.icon_big;
  info.font = w.font;
  for (const auto& [name, data] : w.props) info.props.push_back(name);
  return info;
}

// The windows map orders by handle, so sorting by serial gives creation order.
std::vector<const Window*> InCreationOrderLocked() {
  std::vector<const Window*> windows;
  for (const auto& [hwnd, window] : GetDesktop().windows) {
    windows.push_back(window.get());
  }
  std::sort(windows.begin(), windows.end(),
            [](const Window* a, const Window* b) { return a->serial < b->serial; });
  return windows;
}

}  // namespace

std::optional<WindowInfo> GetWindowInfo(HWND hwnd) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window) return std::nullopt;
  return InfoOf(*window);
}

std::vector<WindowInfo> AllWindows() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  std::vector<WindowInfo> result;
  for (const Window* window : InCreationOrderLocked()) result.push_back(InfoOf(*window));
  return result;
}

std::vector<HWND> WindowsOfClass(const std::wstring& class_name) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  std::vector<HWND> result;
  for (const Window* window : InCreationOrderLocked()) {
    // Class names match without regard to ASCII case, since ClassKey lowers both.
    if (ClassKey(window->window_class->name) == ClassKey(class_name)) result.push_back(window->hwnd);
  }
  return result;
}

std::vector<HWND> ZOrder() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  return GetDesktop().z_order;
}

std::vector<MessageRecord> ProcedureCalls() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  return GetDesktop().procedure_calls;
}

// Message numbers come from the procedure-call log in log order; older entries may already have
// been dropped by the cap.
std::vector<UINT> MessagesOf(HWND hwnd) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  std::vector<UINT> result;
  for (const auto& call : GetDesktop().procedure_calls) {
    if (call.hwnd == hwnd) result.push_back(call.message);
  }
  return result;
}

std::vector<MessageRecord> DefWindowProcCalls() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  return GetDesktop().def_window_proc_calls;
}

void ClearMessageLog() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  GetDesktop().procedure_calls.clear();
  GetDesktop().def_window_proc_calls.clear();
}

std::vector<DestroyedWindow> DestroyedWindows() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  return GetDesktop().destroyed;
}

// Only posted messages are listed, not sent ones; asking about a thread not seen before creates
// its empty queue.
std::vector<UINT> QueuedMessages(DWORD thread_id) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  std::vector<UINT> result;
  for (const MSG& msg : QueueLocked(thread_id).posted) result.push_back(msg.message);
  return result;
}

}  // namespace win_sim
