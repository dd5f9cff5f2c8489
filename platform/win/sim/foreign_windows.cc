// Windows of other simulated processes: the shell's task bar and Start button, and what tests add.
#include "platform/win/sim/desktop.h"

namespace win_sim::internal {

namespace {

// Set by CreateShellWindowsLocked and cleared when those windows are destroyed or forgotten. They
// are read under the desktop mutex.
HWND g_task_bar = nullptr;
HWND g_start_button = nullptr;

}  // namespace

// The caller holds the desktop mutex. A thread_id of 0 is what marks the window as foreign for
// DestroyForeignWindow. WS_VISIBLE moves from the style into visible, and WS_EX_TOPMOST decides
// between HWND_TOPMOST and HWND_TOP.
HWND CreateForeignWindowLocked(const ForeignWindow& shape) {
  auto& desktop = GetDesktop();
  auto window_class = std::make_shared<WindowClass>();
  window_class->name = shape.class_name;
  window_class->info.cbSize = sizeof(WNDCLASSEXW);
  window_class->info.lpfnWndProc = DefWindowProcW;
  auto window = std::make_unique<Window>();
  HWND hwnd = window->hwnd = NewHandleLocked();
  window->window_class = window_class;
  window->proc = DefWindowProcW;
  window->style = shape.style & ~WS_VISIBLE;
  window->ex_style = shape.ex_style;
  window->title = shape.title;
  window->rect = window->restore_rect = shape.rect;
  window->owner = shape.owner;
  window->thread_id = 0;
  window->process_id = shape.process_id;
  window->visible = (shape.style & WS_VISIBLE) != 0;
  window->life = Lifecycle::kAlive;
  window->serial = desktop.next_serial++;
  Window* raw = window.get();
  desktop.windows.emplace(hwnd, std::move(window));
  PlaceInZOrderLocked(raw, (shape.ex_style & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_TOP);
  return hwnd;
}

// Needs at least one monitor. A 1920x1080 primary monitor gives a bar of {0, 1040, 1920, 1080} and
// a Start button of {0, 1040, 48, 1080}. The button is copied from the bar, so it keeps the
// topmost style and the process id.
void CreateShellWindowsLocked() {
  const RECT primary = GetDesktop().monitors.front().rect;
  const RECT bar{primary.left, primary.bottom - 40, primary.right, primary.bottom};
  ForeignWindow task_bar;
  task_bar.class_name = L"Shell_TrayWnd";
  task_bar.style = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  task_bar.ex_style = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  task_bar.rect = bar;
  g_task_bar = CreateForeignWindowLocked(task_bar);
  ForeignWindow start = task_bar;
  start.class_name = L"Button";
  start.title = L"Start";
  start.style = WS_POPUP | WS_VISIBLE;
  start.rect = RECT{bar.left, bar.top, bar.left + 48, bar.bottom};
  g_start_button = CreateForeignWindowLocked(start);
}

// Drops only the handles; the windows themselves stay on the desktop.
void ForgetShellWindowsLocked() { g_task_bar = g_start_button = nullptr; }

}  // namespace win_sim::internal

namespace win_sim {

using namespace internal;

HWND CreateForeignWindow(const ForeignWindow& window) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  return CreateForeignWindowLocked(window);
}

// Refuses unknown windows and windows that belong to a thread. It clears the active, foreground
// and focus slots that point at the window, and leaves owned windows alone.
bool DestroyForeignWindow(HWND hwnd) {
  auto& desktop = GetDesktop();
  std::lock_guard<std::mutex> lock(desktop.mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window || window->thread_id != 0) return false;
  std::erase(desktop.z_order, hwnd);
  if (desktop.active == hwnd) desktop.active = nullptr;
  if (desktop.foreground == hwnd) desktop.foreground = nullptr;
  if (desktop.focus == hwnd) desktop.focus = nullptr;
  if (hwnd == g_task_bar) g_task_bar = nullptr;
  if (hwnd == g_start_button) g_start_button = nullptr;
  desktop.windows.erase(hwnd);
  return true;
}

HWND TaskBar() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  return g_task_bar;
}

HWND StartButton() {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  return g_start_button;
}

// Each lookup takes the lock on its own; the Start button is destroyed before the bar.
void RemoveTaskBar() {
  HWND bar = TaskBar();
  HWND start = StartButton();
  if (start) DestroyForeignWindow(start);
  if (bar) DestroyForeignWindow(bar);
}

}  // namespace win_sim
