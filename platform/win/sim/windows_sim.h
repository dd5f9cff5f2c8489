// Controls of the simulated window manager for tests: windows, messages, timers and the clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/windef.h"

namespace win_sim {

struct WindowInfo {
  HWND hwnd;
  std::wstring class_name;
  std::wstring title;
  DWORD style;
  DWORD ex_style;
  RECT rect;  // screen coordinates
  HWND parent;
  HWND owner;
  bool message_only;
  bool visible;
  bool enabled;
  bool topmost;
  int show_command;  // the last ShowWindow command, -1 before any
  DWORD thread_id;
  DWORD process_id;
  LONG_PTR user_data;
  DWORD display_affinity;
  HICON icon_small;
  HICON icon_big;
  HFONT font;
  std::vector<std::wstring> props;
};

// A live window, or nothing.
std::optional<WindowInfo> GetWindowInfo(HWND hwnd);
// Every live window in creation order.
std::vector<WindowInfo> AllWindows();
// Live windows of a class (name compared without case), in creation order.
std::vector<HWND> WindowsOfClass(const std::wstring& class_name);
// Top-level windows (neither child nor message-only), front first.
std::vector<HWND> ZOrder();

struct MessageRecord {
  HWND hwnd;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};
// For an engine thread that runs its own task loop instead of GetMessageW: called whenever
// something arrives for that thread (a posted or sent message, a hook call, a quit, a timer that may
// be due). It runs under the desktop's lock: it must not call Windows functions, only schedule a
// task on its loop that pumps with PeekMessageW/DispatchMessageW. An empty callback removes it.
void SetMessageArrivalCallback(DWORD thread_id, std::function<void()> callback);
// For an engine whose tasks on that thread run through its Win32 messages: a modal loop there (a
// message box's) calls `work` whenever it has no message to dispatch; `work` runs at most one of
// the engine's tasks and says whether it ran one. An empty function removes it.
void SetModalLoopWork(DWORD thread_id, std::function<bool()> work);

// Every call of a window procedure, in order (the most recent 100000).
std::vector<MessageRecord> ProcedureCalls();
// The messages one window's procedure received, in order.
std::vector<UINT> MessagesOf(HWND hwnd);
// Every call of DefWindowProcW, in order.
std::vector<MessageRecord> DefWindowProcCalls();
void ClearMessageLog();

struct DestroyedWindow {
  HWND hwnd;
  std::wstring class_name;
  std::vector<std::wstring> leftover_props;  // properties not removed before WM_NCDESTROY ended
};
std::vector<DestroyedWindow> DestroyedWindows();

// The posted messages a thread's queue holds at most (Windows' quota): 10,000, or the number in
// the environment variable ORVEL_SIM_POST_QUOTA when the process started; 0 for no limit. A post
// to a full queue fails with ERROR_NOT_ENOUGH_QUOTA. Reset puts the process's own number back.
void SetPostQuota(std::size_t quota);
std::size_t PostQuota();
// The next post to the thread's queue is refused as though the queue were full
// (ERROR_NOT_ENOUGH_QUOTA), and later ones go in: the moment of a flood whose last messages the
// thread takes at once. Reset forgets it.
void RefuseNextPost(DWORD thread_id);

// Messages waiting in a thread's queue (posted, not yet retrieved).
std::vector<UINT> QueuedMessages(DWORD thread_id);

// Posts counted by the thread that made them, the thread they went to and the message, since
// the last Reset.
struct PostCount {
  DWORD posting_thread;
  DWORD target_thread;
  UINT message;
  std::uint64_t count;
};
// Posts refused because the target's queue was full (or as though it were: RefuseNextPost):
// which of a program's own posts a flood refused.
using RefusedPost = PostCount;
std::vector<RefusedPost> RefusedPostCounts();
// The posts `posting_thread` made that were refused, of every target and message.
std::uint64_t RefusedPosts(DWORD posting_thread);
// Posts that went into a queue already holding at least half the quota (a queue that a flood
// keeps full(ish)): each waits there behind that many messages. None while there is no quota.
std::vector<PostCount> CrowdedPostCounts();
// The posted messages that `thread_id` took out of its queue since the last Reset: a measure of
// how long a loop's own work waited behind the messages of others.
std::uint64_t PostedMessagesTaken(DWORD thread_id);

// Another program that wins every race for a place in a thread's full queue, as one with enough
// posting threads may on Windows: while on, each posted message the thread takes from its full
// queue is replaced at once by `message` (a thread message of that program), before any other
// thread can post, so that every other post to the thread is refused. A queue not yet full is
// left to fill first. Off with StopKeepingQueueFull or Reset.
void KeepQueueFull(DWORD thread_id, UINT message);
void StopKeepingQueueFull(DWORD thread_id);

struct TimerInfo {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  std::uint64_t due_ms;  // on the virtual clock
  DWORD thread_id;
  bool has_procedure;
};
std::vector<TimerInfo> Timers();

// The virtual clock, in milliseconds since the desktop started (or was reset). It moves by
// AdvanceClock and Sleep (and by a wait for a thread inside BusyFor) and, while
// SetClockFollowsRealTime is on, also with real (steady) time, as Windows' own clock does: never
// ahead of real time but for those advances, whatever the threads do. Every reader sees it: the
// tick count, timers, hook timeouts. Then a thread waiting for messages with a timer of its own
// waits in real time until the timer is due (a 33 ms timer comes about 30 times a second), and
// one that runs a loop of its own (SetMessageArrivalCallback) is told when its timer is due.
// While off (after a reset), the clock stands still between advances.
std::uint64_t ClockMs();
void AdvanceClock(std::uint64_t milliseconds);
void SetClockFollowsRealTime(bool on);
// The calling thread works on one task for `milliseconds` of the virtual clock and takes no
// messages meanwhile: a key whose hook runs there waits for it, moving the clock on, up to the
// hook timeout. Returns when the clock reaches the task's end (moved by AdvanceClock, by such
// waits, by real time while the clock follows it, or by a reset), or after a real-time safety net.
void BusyFor(std::uint64_t milliseconds);
// Waits until the thread is inside BusyFor; false after the real-time safety net.
bool WaitUntilBusy(DWORD thread_id);
// Waits until the thread waits in GetMessageW with nothing to do; false after the safety net.
bool WaitUntilIdle(DWORD thread_id);
// Called (on the advancing thread, without locks) with the amount each time AdvanceClock or Sleep
// moves the clock: a way to drive another virtual clock (the engine's) along. Not reset by Reset.
void SetClockListener(std::function<void(std::uint64_t)> listener);

// Monitors. After a reset there is one: the primary, 1920x1080 at 0,0, work area 0,0-1920,1040.
// Adding or removing one sends WM_DISPLAYCHANGE to this process's top-level windows.
struct MonitorInfo {
  HMONITOR handle;
  RECT rect;
  RECT work_area;
  std::wstring device;  // "\\.\DISPLAY<n>"
};
HMONITOR AddMonitor(const RECT& rect, const RECT& work_area);
bool RemoveMonitor(HMONITOR monitor);  // the primary monitor cannot be removed
bool SetWorkArea(HMONITOR monitor, const RECT& work_area);
std::vector<MonitorInfo> Monitors();

// Windows of other simulated processes. They run DefWindowProcW on the caller's thread and are made
// without creation messages. The task bar ("Shell_TrayWnd") and the Start button ("Button", title
// "Start") of the shell's process exist after every reset: visible, top-most tool windows at the
// bottom of the primary monitor.
constexpr DWORD kShellProcessId = 4120;
struct ForeignWindow {
  std::wstring class_name;
  std::wstring title;
  DWORD process_id = kShellProcessId;
  DWORD style = 0x90000000;  // WS_POPUP | WS_VISIBLE
  DWORD ex_style = 0;
  RECT rect{0, 0, 100, 100};
  HWND owner = nullptr;
};
HWND CreateForeignWindow(const ForeignWindow& window);
bool DestroyForeignWindow(HWND hwnd);
HWND TaskBar();
HWND StartButton();
// Takes the task bar and the Start button away (a desktop without a shell).
void RemoveTaskBar();

// Fonts made with CreateFontW and texts drawn with DrawTextW, in order.
struct FontRecord {
  HFONT font;
  std::wstring face;
  int height;
  int weight;
  bool italic;
  bool deleted;
};
std::vector<FontRecord> Fonts();
struct DrawnText {
  std::wstring text;
  RECT rect;
  UINT format;
};
std::vector<DrawnText> DrawnTexts();

}  // namespace win_sim
