#include "shell/main_message_loop_multithreaded_win.h"

#include <random>
#include <utility>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_logging.h"
#include "shell/util_win.h"

namespace client {

namespace {

constexpr wchar_t kWindowClassName[] = L"Client_MessageWindow";
constexpr wchar_t kTaskMessageName[] = L"Client_CustomTask";
constexpr int kAcceleratorTableId = 101;
// The exit code of the program's own quit.
constexpr int kQuitCode = 0;

WPARAM RandomWakeToken() {
  std::random_device random;
  return std::uniform_int_distribution<WPARAM>()(random);
}

}  // namespace

MainMessageLoopMultithreadedWin::MainMessageLoopMultithreadedWin()
    : thread_id_(static_cast<DWORD>(cef_get_current_platform_thread_id())),
      task_message_id_(RegisterWindowMessageW(kTaskMessageName)),
      wake_token_(RandomWakeToken()) {
  CHECK(task_message_id_);
}

MainMessageLoopMultithreadedWin::~MainMessageLoopMultithreadedWin() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!queued_tasks_.empty()) {
    LOG(WARNING) << "Main loop ended with " << queued_tasks_.size() << " task(s) not run";
    queued_tasks_.clear();
  }
}

int MainMessageLoopMultithreadedWin::Run() {
  REQUIRE_MAIN_THREAD();
  OpenWindow();
  // The window goes however the run ends, also when a task throws.
  struct WindowCloser {
    MainMessageLoopMultithreadedWin* loop;
    ~WindowCloser() { loop->CloseWindow(); }
  } window_closer{this};

  HACCEL accelerator_table =
      LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAcceleratorTableId));

  MSG msg;
  while (GetMessageUntilOwnQuit(&msg, quit_posted_)) {
    if (dialog_hwnd_ && IsDialogMessageW(dialog_hwnd_, &msg))
      continue;
    if (accelerator_table && TranslateAcceleratorW(msg.hwnd, accelerator_table, &msg))
      continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return kQuitCode;
}

void MainMessageLoopMultithreadedWin::Quit() {
  // Quit on the loop's own thread.
  PostClosure(base::BindOnce(
      [](MainMessageLoopMultithreadedWin* self) {
        self->quit_posted_ = true;
        PostQuitMessage(kQuitCode);
      },
      base::Unretained(this)));
}

void MainMessageLoopMultithreadedWin::PostTask(CefRefPtr<CefTask> task) {
  std::lock_guard<std::mutex> guard(lock_);
  PostTaskInternal(std::move(task));
}

bool MainMessageLoopMultithreadedWin::RunsTasksOnCurrentThread() const {
  return thread_id_ == static_cast<DWORD>(cef_get_current_platform_thread_id());
}

void MainMessageLoopMultithreadedWin::SetCurrentModelessDialog(HWND hwnd) {
  REQUIRE_MAIN_THREAD();
  dialog_hwnd_ = hwnd;
}

void MainMessageLoopMultithreadedWin::PostTaskInternal(CefRefPtr<CefTask> task) {
  queued_tasks_.push_back(std::move(task));
  if (message_hwnd_)
    PostWake();
}

void MainMessageLoopMultithreadedWin::PostWake() {
  if (!PostMessageW(message_hwnd_, task_message_id_, wake_token_, 0)) {
    LOG(WARNING) << "Main loop task dropped: it could not be posted";
    queued_tasks_.pop_back();
  }
}

void MainMessageLoopMultithreadedWin::OpenWindow() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  std::lock_guard<std::mutex> guard(lock_);

  WNDCLASSEXW wcex = {};
  wcex.cbSize = sizeof(wcex);
  wcex.lpfnWndProc = MessageWndProc;
  wcex.hInstance = instance;
  wcex.lpszClassName = kWindowClassName;
  RegisterClassExW(&wcex);  // fails harmlessly on a later run

  message_hwnd_ = CreateWindowExW(0, kWindowClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, instance, nullptr);
  CHECK(message_hwnd_);
  SetWindowUserData(message_hwnd_, this);

  // Tasks posted while no window existed run first, in the order they were posted.
  for (size_t i = 0; i < queued_tasks_.size(); ++i)
    PostWake();
}

void MainMessageLoopMultithreadedWin::CloseWindow() {
  std::lock_guard<std::mutex> guard(lock_);
  // The wake messages still in flight go with the window; their tasks stay queued, in order, for
  // the next run.
  MSG pending;
  while (PeekMessageW(&pending, message_hwnd_, task_message_id_, task_message_id_, PM_REMOVE)) {
  }
  DestroyOwnWindow(message_hwnd_);
  message_hwnd_ = nullptr;
}

void MainMessageLoopMultithreadedWin::RunNextTask(WPARAM wparam) {
  REQUIRE_MAIN_THREAD();
  CefRefPtr<CefTask> task;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (wparam == wake_token_ && !queued_tasks_.empty()) {
      task = std::move(queued_tasks_.front());
      queued_tasks_.pop_front();
    }
  }
  if (!task) {
    LOG(WARNING) << "Main loop message ignored: it was not posted by the loop";
    return;
  }
  task->Execute();
}

LRESULT CALLBACK MainMessageLoopMultithreadedWin::MessageWndProc(HWND hwnd,
                                                                 UINT message,
                                                                 WPARAM wparam,
                                                                 LPARAM lparam) {
  // The loop's tasks depend on this window: only the loop ends it.
  if (KeptWindowRefuses(hwnd, message)) return 0;
  auto* self = GetUserDataPtr<MainMessageLoopMultithreadedWin*>(hwnd);
  if (self && message == self->task_message_id_) {
    self->RunNextTask(wparam);
  } else if (message == WM_NCDESTROY) {
    SetWindowUserData(hwnd, nullptr);
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace client
