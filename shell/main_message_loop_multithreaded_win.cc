#include "shell/main_message_loop_multithreaded_win.h"

#include <optional>
#include <utility>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_logging.h"
#include "shell/foreign_message_log.h"
#include "shell/util_win.h"

namespace client {

namespace {

constexpr wchar_t kWindowClassName[] = L"Client_MessageWindow";
constexpr wchar_t kTaskMessageName[] = L"Client_CustomTask";
constexpr int kAcceleratorTableId = 101;
// The timer on the message window while a turn runs tasks.
constexpr UINT_PTR kTaskTimerId = 1;
// The exit code of the program's own quit.
constexpr int kQuitCode = 0;

void LogRefusedWake(DWORD error) {
  if (error == ERROR_NOT_ENOUGH_QUOTA) {
    // While another program keeps the queue full, one wake may get through between two of its
    // messages and the next be refused again: bounded as a flood of its own messages.
    static ForeignMessageLog* const log =
        new ForeignMessageLog("Main loop: its thread's message queue is full");
    log->Ignored(" (error " + std::to_string(error) + "); tasks run between the messages it takes");
  } else {
    LOG(WARNING) << "Main loop: its wake message could not be posted (error " << error
                 << "); tasks wait for the next message it takes";
  }
}

}  // namespace

MainMessageLoopMultithreadedWin::MainMessageLoopMultithreadedWin()
    : thread_id_(static_cast<DWORD>(cef_get_current_platform_thread_id())),
      task_message_id_(RegisterWindowMessageW(kTaskMessageName)),
      wake_token_(RandomMessageToken()) {
  CHECK(task_message_id_);
}

MainMessageLoopMultithreadedWin::~MainMessageLoopMultithreadedWin() { ReleaseTasksLeft(); }

int MainMessageLoopMultithreadedWin::Run() {
  REQUIRE_MAIN_THREAD();
  // Only a Quit whose task runs during this run ends it.
  quit_ = false;
  OpenWindow();
  // The window goes however the run ends, also when a task throws.
  struct WindowCloser {
    MainMessageLoopMultithreadedWin* loop;
    ~WindowCloser() { loop->CloseWindow(); }
  } window_closer{this};

  HACCEL accelerator_table =
      LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAcceleratorTableId));

  // Tasks posted before the run come first; then the tasks queued run after every message, so
  // that they run also while no wake message can be posted.
  for (;;) {
    RunQueuedTasks();
    if (quit_) return kQuitCode;
    MSG msg;
    // A WM_QUIT of another program counts as a message taken: the tasks come first again.
    if (!GetMessageOrForeignQuit(&msg)) continue;
    if (dialog_hwnd_ && IsDialogMessageW(dialog_hwnd_, &msg))
      continue;
    if (accelerator_table && TranslateAcceleratorW(msg.hwnd, accelerator_table, &msg))
      continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void MainMessageLoopMultithreadedWin::Quit() {
  // Marked on the loop's own thread, by a task that no full message queue can refuse.
  PostClosure(base::BindOnce([](MainMessageLoopMultithreadedWin* self) { self->quit_ = true; },
                             base::Unretained(this)));
}

void MainMessageLoopMultithreadedWin::PostTask(CefRefPtr<CefTask> task) {
  std::optional<DWORD> refused;
  {
    std::lock_guard<std::mutex> guard(lock_);
    queued_tasks_.push_back({std::move(task), next_task_number_++});
    if (message_hwnd_) refused = PostWakeLocked();
  }
  if (refused) LogRefusedWake(*refused);
}

bool MainMessageLoopMultithreadedWin::RunsTasksOnCurrentThread() const {
  return thread_id_ == static_cast<DWORD>(cef_get_current_platform_thread_id());
}

void MainMessageLoopMultithreadedWin::SetCurrentModelessDialog(HWND hwnd) {
  REQUIRE_MAIN_THREAD();
  dialog_hwnd_ = hwnd;
}

void MainMessageLoopMultithreadedWin::ReleaseTasksLeft() {
  std::deque<QueuedTask> left;
  {
    std::lock_guard<std::mutex> guard(lock_);
    left.swap(queued_tasks_);
  }
  // Released outside the lock: a task's release may post again.
  if (!left.empty()) {
    LOG(WARNING) << "Main loop: released " << left.size()
                 << " task(s) not run: no run of the loop took them";
  }
}

std::optional<DWORD> MainMessageLoopMultithreadedWin::PostWakeLocked() {
  if (wake_in_flight_) return std::nullopt;
  if (PostMessageW(message_hwnd_, task_message_id_, wake_token_, 0)) {
    wake_in_flight_ = true;
    return std::nullopt;
  }
  // A full queue holds messages the loop has yet to take, and it runs the tasks after each: the
  // task is not lost.
  return GetLastError();
}

void MainMessageLoopMultithreadedWin::RunQueuedTasks() {
  REQUIRE_MAIN_THREAD();
  uint64_t turn_end;
  HWND hwnd;
  {
    std::lock_guard<std::mutex> guard(lock_);
    turn_end = next_task_number_;
    hwnd = message_hwnd_;
  }
  // Killed when the turn ends, also when a task throws: the loop waits for messages with no timer.
  struct TaskTimer {
    MainMessageLoopMultithreadedWin* loop = nullptr;  // set once this turn has set it
    ~TaskTimer() {
      if (!loop) return;
      KillTimer(loop->timer_hwnd_, kTaskTimerId);
      loop->timer_hwnd_ = nullptr;
    }
  } task_timer;
  for (;;) {
    CefRefPtr<CefTask> task;
    std::optional<DWORD> refused;
    bool turn_done;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Done with the turn's tasks, also when a turn inside a modal loop of one of them took the
      // rest; what is left was posted after the turn began.
      turn_done = queued_tasks_.empty() || queued_tasks_.front().number >= turn_end;
      if (!turn_done) {
        task = std::move(queued_tasks_.front().task);
        queued_tasks_.pop_front();
      }
      // The tasks left get a wake: for a modal loop the task may open, which runs them only then;
      // and, once the turn is done, for those whose wake a full queue refused: a modal loop of the
      // turn may have taken the queue's messages, leaving the loop none to take.
      if (!queued_tasks_.empty() && message_hwnd_) refused = PostWakeLocked();
    }
    if (refused) LogRefusedWake(*refused);
    if (turn_done) return;
    // Set by the outermost turn that runs a task; a turn inside a modal loop finds it set.
    if (!timer_hwnd_ && hwnd) {
      if (SetTimer(hwnd, kTaskTimerId, USER_TIMER_MINIMUM, nullptr)) {
        timer_hwnd_ = hwnd;
        task_timer.loop = this;
      } else {
        LOG(WARNING) << "Main loop: its task timer could not be set (error " << GetLastError()
                     << "); a modal loop runs the tasks behind only on its wake message";
      }
    }
    task->Execute();
  }
}

void MainMessageLoopMultithreadedWin::OpenWindow() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wcex = {};
  wcex.cbSize = sizeof(wcex);
  wcex.lpfnWndProc = MessageWndProc;
  wcex.hInstance = instance;
  wcex.lpszClassName = kWindowClassName;
  RegisterClassExW(&wcex);  // fails harmlessly on a later run

  HWND hwnd = CreateWindowExW(0, kWindowClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              instance, nullptr);
  CHECK(hwnd);
  SetWindowUserData(hwnd, this);
  // Tasks posted from now on wake the loop; those queued before wait for the run's first turn.
  std::lock_guard<std::mutex> guard(lock_);
  message_hwnd_ = hwnd;
}

void MainMessageLoopMultithreadedWin::CloseWindow() {
  HWND hwnd;
  {
    std::lock_guard<std::mutex> guard(lock_);
    hwnd = std::exchange(message_hwnd_, nullptr);
    wake_in_flight_ = false;
  }
  // Destroying a window discards the messages posted to it: the wake still in flight, and those
  // another program may be posting to it as fast as it likes, go with it. The queued tasks stay, in
  // order, for the next run.
  DestroyOwnWindow(hwnd);
}

LRESULT CALLBACK MainMessageLoopMultithreadedWin::MessageWndProc(HWND hwnd,
                                                                 UINT message,
                                                                 WPARAM wparam,
                                                                 LPARAM lparam) {
  // The loop's tasks depend on this window: only the loop ends it.
  if (KeptWindowRefuses(hwnd, message)) return 0;
  auto* self = GetUserDataPtr<MainMessageLoopMultithreadedWin*>(hwnd);
  if (self && message == WM_TIMER && wparam == kTaskTimerId) {
    // Dispatched by a modal loop that a task opened, once no posted message waits: the tasks
    // queued behind run there even when a full queue refused their wake. Another program may post
    // a WM_TIMER of this id too: at worst the queued tasks run a little early, in order, as they
    // would after the loop's next message.
    self->RunQueuedTasks();
    return 0;
  }
  if (self && message == self->task_message_id_) {
    if (wparam != self->wake_token_) {
      // Any program can post it as fast as it likes.
      static ForeignMessageLog* const log =
          new ForeignMessageLog("Main loop message ignored: it was not posted by the loop");
      log->Ignored();
      return 0;
    }
    {
      std::lock_guard<std::mutex> guard(self->lock_);
      self->wake_in_flight_ = false;
    }
    // Also inside a modal loop (a message box in a task), which dispatches the wake here.
    self->RunQueuedTasks();
    return 0;
  } else if (message == WM_NCDESTROY) {
    SetWindowUserData(hwnd, nullptr);
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace client
