// The simulated desktop's window state, shared by the files that implement the window manager.
// One mutex guards it; nothing holds the mutex while it calls into the system's code (window
// procedures, timer procedures, hooks, test handlers).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/sim/windows_sim.h"
#include "platform/win/windows.h"

namespace win_sim::internal {

struct WindowClass {
  std::wstring name;
  WNDCLASSEXW info{};  // lpszClassName and lpszMenuName are not kept
  ATOM atom = 0;
  bool system = false;  // predefined by the system ("Button", ...)
};

enum class Lifecycle { kCreating, kAlive, kDestroying };

struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<WindowClass> window_class;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
  std::wstring title;
  RECT rect{};          // screen coordinates
  RECT restore_rect{};  // rectangle of the normal (restored) state
  HWND parent = nullptr;  // child windows only
  HWND owner = nullptr;
  bool message_only = false;
  HINSTANCE instance = nullptr;
  HMENU menu = nullptr;  // the menu of a top-level window, the id of a child
  LONG_PTR user_data = 0;
  std::vector<BYTE> extra;
  std::vector<std::pair<std::wstring, HANDLE>> props;
  DWORD thread_id = 0;  // 0: a window of another simulated process, run on the caller's thread
  DWORD process_id = 0;
  bool visible = false;
  int show_command = -1;
  Lifecycle life = Lifecycle::kCreating;
  std::uint64_t serial = 0;
  DWORD display_affinity = 0;
  HICON icon_small = nullptr;
  HICON icon_big = nullptr;
  HFONT font = nullptr;
};

struct SentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  DWORD sender;
  LRESULT result = 0;
  bool done = false;
  std::uint64_t answered_ms = 0;  // the clock when it was answered
  std::function<LRESULT()> call = nullptr;  // set for hook calls instead of a window message
};

struct ThreadQueue {
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int quit_code = 0;
  std::condition_variable wake;
  bool idle = false;  // waiting in GetMessageW with nothing to do
  // Set by win_sim::KeepQueueFull: the message that takes each place the thread frees in its full
  // queue.
  std::optional<UINT> kept_full_by;
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  std::uint64_t due;
  TIMERPROC proc;
  DWORD thread;
  std::uint64_t serial;
  // Its thread, which runs a loop of its own (an arrival callback), was told that it is due.
  bool announced = false;
};

struct Monitor {
  HMONITOR handle;
  RECT rect;
  RECT work;
  std::wstring device;
};

struct Desktop {
  std::mutex mutex;
  std::map<HWND, std::unique_ptr<Window>> windows;
  // Top-level windows (not child, not message-only), front first; top-most ones lead.
  std::vector<HWND> z_order;
  std::vector<std::shared_ptr<WindowClass>> classes;
  std::unordered_map<DWORD, ThreadQueue> queues;
  std::vector<Timer> timers;
  std::map<std::wstring, UINT> registered_messages;  // kept across resets, like atoms
  // The clock's explicit advances (AdvanceClock, Sleep, a wait for a busy thread); while it follows
  // real time, the real time since real_time_since is added (ClockNowLocked).
  std::uint64_t clock_ms = 0;
  std::optional<std::chrono::steady_clock::time_point> real_time_since;
  // Notified when a timer is armed, the clock moves by an advance or an arrival callback changes:
  // wakes the thread that tells loops of their own that a timer is due.
  std::condition_variable timers_changed;
  bool announcer_started = false;  // for the whole process
  std::uintptr_t next_handle = 0;
  std::uint64_t next_serial = 0;
  ATOM next_atom = 0;
  UINT_PTR next_thread_timer_id = 0;
  std::unordered_map<DWORD, std::function<void()>> arrival_callbacks;  // kept across resets
  // Threads inside win_sim::BusyFor, with the clock time their task ends.
  std::unordered_map<DWORD, std::uint64_t> busy_until;
  // Notified when a thread enters or leaves BusyFor, and when one starts waiting idle.
  std::condition_variable busy_changed;
  std::vector<MessageRecord> procedure_calls;
  std::vector<MessageRecord> def_window_proc_calls;
  std::vector<DestroyedWindow> destroyed;
  std::vector<Monitor> monitors;  // the first is the primary monitor
  std::uintptr_t next_monitor = 0;
  HWND active = nullptr;
  HWND foreground = nullptr;
  HWND focus = nullptr;
};

Desktop& GetDesktop();

// The real-time limit of waits that the virtual clock cannot end; far above any normal run.
inline constexpr int kSafetyNetMs = 30000;

// Callers hold the desktop's mutex for these.
Window* FindWindowLocked(HWND hwnd);
ThreadQueue& QueueLocked(DWORD thread_id);
void WakeAllLocked();
// Wakes a thread waiting for messages and runs its arrival callback.
void NotifyLocked(DWORD thread);
std::wstring ClassKey(const std::wstring& name);
bool IsTopLevel(const Window& window);
RECT ClientRectOf(const Window& window);  // in screen coordinates
void RecordLocked(std::vector<MessageRecord>* log, HWND hwnd, UINT message, WPARAM wparam,
                  LPARAM lparam);
// The virtual clock in milliseconds since the reset, and the real instant at which it reaches
// `clock_ms` while it follows real time, in the past once it has (nothing when it does not).
std::uint64_t ClockNowLocked();
std::optional<std::chrono::steady_clock::time_point> RealTimeOfLocked(std::uint64_t clock_ms);
// Sets the timer's next due time.
void ArmTimerLocked(Timer& timer, std::uint64_t due);
DWORD TickCountLocked();
ULONGLONG TickCount64Locked();
void PlaceInZOrderLocked(Window* window, HWND insert_after);
HWND RootOfLocked(HWND hwnd);
HWND NewHandleLocked();
// The class a window of `instance` gets for `name`: the module's own, else a global one, else a
// system class.
std::shared_ptr<WindowClass> FindClassLocked(const std::wstring& name, HINSTANCE instance);

// Calls the window's current procedure on this thread and records the call (0 for a dead window).
LRESULT CallProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Shows a window made with WS_VISIBLE, as its creation does.
void ShowAfterCreate(HWND hwnd);
// Hands activation on when the active window was hidden or destroyed.
void AfterDestroy(HWND hwnd, bool was_active);
// The monitor with the largest overlap with the rectangle, else the primary one.
const Monitor& MonitorNearestLocked(const RECT& rect);
void ResetMonitorsLocked();

// Makes the window's top-level window the active and foreground one (nullptr: none), with
// WM_NCACTIVATE and WM_ACTIVATE to the old and the new one.
void Activate(HWND hwnd);
// Moves the keyboard focus, with WM_KILLFOCUS and WM_SETFOCUS.
void SetFocusTo(HWND hwnd);

// Sends a message as SendMessageW does (direct on the window's thread, across threads else).
LRESULT Send(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Windows of other simulated processes (no messages on creation).
HWND CreateForeignWindowLocked(const ForeignWindow& shape);
void CreateShellWindowsLocked();
void ForgetShellWindowsLocked();

// Runs `call` on `thread` the way a sent message runs there (directly when it is this thread);
// false when it did not answer within `timeout_ms` on the virtual clock (negative: no limit),
// judged by the clock at the moment it answered; while the clock follows real time the caller
// gives up once it reaches the timeout. A thread inside BusyFor takes nothing until its task ends:
// the caller waits for it on the clock, moving the clock on itself. A thread that takes no
// messages for another reason is given up on after kSafetyNetMs of real time.
bool CallOnThread(DWORD thread, std::function<LRESULT()> call, int timeout_ms, LRESULT* result);

// Parts of the window manager reset by win_sim::Reset.
void ResetWindows();
void ResetResources();
void ResetRegistry();
void ResetSystemInfo();
void ResetMessageBoxes();
void ResetDisplay();
void ResetKeyboard();
void ResetDesktopInput();
void ResetOle();
void ResetAccessibility();

// The posted-message quota back to the process's own, and the refused posts forgotten
// (messages.cc).
void ResetPostQuotaLocked();
// Whether the queue holds the posted-message quota.
bool IsQueueFullLocked(const ThreadQueue& queue);
// A queue that was full before places in it were freed: filled up again at once with the
// message of win_sim::KeepQueueFull, if it is kept full.
void RefillKeptFullLocked(DWORD thread, ThreadQueue& queue);

// InvalidateRect's record (desktop_input.cc).
void RecordInvalidation(HWND hwnd, bool erase);

}  // namespace win_sim::internal
