/*
 * Controls how the program occupies the screen, on the main loop's thread. Constructing the
 * manager registers the cover and message window classes, which CreateCoverWindows and ShowMessage
 * need. Covers are disabled, capture-excluded windows, one per non-primary monitor, owned by the
 * main window; SetSingleWindow shows or hides them together with the task bar and sets every root
 * window's form. A message window holds its text and font from WM_CREATE to WM_DESTROY and
 * destroys itself after kMessageLifetimeMs. The live manager is reachable through Current(), and
 * the free functions act on the main root window found through the root-window manager.
 */
#include "lockdown/orvel_screen_manager.h"

#include <memory>
#include <sstream>

#include "lockdown/orvel_window_forms.h"
#include "lockdown/root_window_lockdown.h"
#include "platform/cef/cef_logging.h"
#include "shell/foreign_message_log.h"
#include "shell/main_message_loop.h"
#include "shell/root_window_manager.h"
#include "shell/util_win.h"

namespace {

// Used both to register the classes and to create their windows, so the names must stay equal.
constexpr wchar_t kCoverWindowClass[] = L"OC_COVER_WIN";
constexpr wchar_t kMessageWindowClass[] = L"OC_MESSAGE_WIN";

// Without WS_VISIBLE, covers are created hidden and appear only when SetSingleWindow shows them.
// WS_DISABLED keeps them from taking input.
constexpr DWORD kCoverWindowStyle = WS_DISABLED | WS_CLIPCHILDREN | WS_MAXIMIZE | WS_BORDER;
// Replaces the whole style, so the window has a caption and system menu but no sizing border or
// minimise and maximise buttons.
constexpr DWORD kCaptionedWindowStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU;

// Client-area size of the normal form; AdjustWindowRect grows it by the frame.
constexpr int kNormalClientWidth = 1024;
constexpr int kNormalClientHeight = 768;
constexpr int kMessageWidth = 580;
constexpr int kMessageHeight = 160;
constexpr UINT_PTR kMessageTimerId = 1;
// After this delay WM_TIMER destroys the message window.
constexpr UINT kMessageLifetimeMs = 2000;

// Owned by its message window from creation to WM_DESTROY.
struct MessageWindowData {
  std::wstring text;
  HFONT font = nullptr;
};

const char* TrueFalse(bool value) { return value ? "true" : "false"; }

// Cleared by the destructor only while it still points at that manager.
OrvelScreenManager* g_current_screen_manager = nullptr;  // main loop's thread

ATOM RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, LPCWSTR cursor,
                         int color) {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, cursor);
  // Win32 takes a system colour index plus one as the class background brush.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(color + 1));
  window_class.lpszClassName = name;
  return RegisterClassExW(&window_class);
}

// The listed messages return 0 without reaching DefWindowProcW. WM_PAINT only validates the update
// region, and a WM_COMMAND with identifier 0 is swallowed while other commands go to the default
// handling.
LRESULT CALLBACK CoverWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Cover windows are made at start-up, on the main loop's thread.
  REQUIRE_MAIN_THREAD();
  // A message refused here returns 0 before any handling below.
  if (client::KeptWindowRefuses(window, message)) return 0;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_CREATE:
    case WM_DESTROY:
    case WM_MOVE:
    case WM_SIZE:
    case WM_SETFOCUS:
    case WM_ENABLE:
    case WM_SHOWWINDOW:
    case WM_GETMINMAXINFO:
    case WM_WINDOWPOSCHANGED:
    case WM_STYLECHANGED:
    case WM_DISPLAYCHANGE:
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == 0) return 0;
      break;
    case WM_SYSCOMMAND: {
      // A disabled cover takes no system command: none may minimise, move or close it. Any
      // program can send them as often as it likes: bounded lines.
      static client::ForeignMessageLog* const log =
          new client::ForeignMessageLog("Cover windows: ignoring system command");
      std::ostringstream details;
      details << " 0x" << std::hex << wparam << " to window [" << window << "]";
      log->Ignored(details.str());
      return 0;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

MessageWindowData* GetMessageData(HWND window) {
  return reinterpret_cast<MessageWindowData*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK MessageWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (client::KeptWindowRefuses(window, message)) return 0;
  switch (message) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      // With no create parameter nothing is stored, so WM_PAINT draws nothing and WM_DESTROY frees
      // nothing; the timer is still set.
      if (auto* data = static_cast<MessageWindowData*>(create->lpCreateParams)) {
        data->font = CreateFontW(42, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_OUTLINE_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                 VARIABLE_PITCH, L"Segoe UI");
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
      }
      SetTimer(window, kMessageTimerId, kMessageLifetimeMs, nullptr);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (MessageWindowData* data = GetMessageData(window)) {
        // The previous font is restored before EndPaint so the device context no longer holds
        // data->font when WM_DESTROY deletes it.
        HGDIOBJ previous_font = SelectObject(dc, data->font);
        SetBkMode(dc, TRANSPARENT);
        RECT client = {};
        GetClientRect(window, &client);
        // The text is centred horizontally and drawn at the top of the client area, as DT_VCENTER
        // is not given.
        DrawTextW(dc, data->text.c_str(), -1, &client, DT_SINGLELINE | DT_CENTER);
        SelectObject(dc, previous_font);
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_TIMER:
      // The timer is killed before the window is destroyed so that no second tick arrives.
      KillTimer(window, kMessageTimerId);
      client::DestroyOwnWindow(window);
      return 0;
    case WM_DESTROY:
      if (MessageWindowData* data = GetMessageData(window)) {
        if (data->font) DeleteObject(data->font);
        delete data;
      }
      // Zeroed so that messages arriving after WM_DESTROY find no pointer to the freed data.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Only non-primary monitors get a cover. Returning FALSE when creation fails stops the
// enumeration, so later monitors get none.
BOOL CALLBACK CoverMonitorEnumProc(HMONITOR monitor, HDC /*dc*/, LPRECT monitor_rect, LPARAM data) {
  auto* manager = reinterpret_cast<OrvelScreenManager*>(data);
  MONITORINFOEXW info = {};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info)) return TRUE;

  const std::string device = client::WideToNarrow(info.szDevice);
  if (info.dwFlags & MONITORINFOF_PRIMARY) {
    LOG(ERROR) << "Primary Monitor: " << device << " - hMonitor [" << monitor << "]";
    return TRUE;
  }

  const int x = monitor_rect->left;
  const int y = monitor_rect->top;
  const int width = monitor_rect->right - monitor_rect->left;
  const int height = monitor_rect->bottom - monitor_rect->top;
  LOG(ERROR) << "CreateWindow(Cover) Monitor: " << device << " - hMonitor [" << monitor
             << "] x: " << x << " y: " << y << " width: " << width << " height: " << height;
  HWND cover =
      CreateWindowExW(0, kCoverWindowClass, nullptr, kCoverWindowStyle, x, y, width, height,
                      GetMainWindowHandle(), nullptr, manager->GetInstance(), nullptr);
  if (!cover) {
    LOG(ERROR) << "CreateWindow for cover FAILED with error " << GetLastError();
    return FALSE;
  }
  // WDA_MONITOR shows the cover on the monitor but keeps it out of screen captures.
  SetCaptureAffinity(cover, true);
  manager->AddCoverWindow(cover);
  return TRUE;
}

// The Start button is found by class name alone; only one that belongs to the task bar's process
// is the shell's.
bool IsShellStartButton(HWND start_button, HWND taskbar) {
  if (!start_button || !taskbar) return false;
  DWORD button_process = 0;
  DWORD taskbar_process = 0;
  GetWindowThreadProcessId(start_button, &button_process);
  GetWindowThreadProcessId(taskbar, &taskbar_process);
  // A process id of 0, as for a window that no longer exists, never counts as the shell's.
  return button_process != 0 && button_process == taskbar_process;
}

void ShowAndUpdate(HWND window, int command) {
  ShowWindow(window, command);
  UpdateWindow(window);
}

// Where the forms that cover the screen put their window.
RECT CoverScreenRect() {
  // The primary monitor's size, from the origin.
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// The style is set before the move. The normal form sizes a 1024x768 client area for
// WS_OVERLAPPEDWINDOW whatever form.style is. Because AdjustWindowRect makes left and top negative
// by the frame widths, the window starts at those negative coordinates and its client area starts
// near the origin.
void ApplyWindowForm(HWND window, const orvel_window_forms::WindowForm& form) {
  SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(form.style));
  if (form.placement == orvel_window_forms::Placement::kCoverScreen) {
    const RECT screen = CoverScreenRect();
    MoveWindow(window, screen.left, screen.top, screen.right - screen.left,
               screen.bottom - screen.top, TRUE);
    return;
  }
  RECT frame = {0, 0, kNormalClientWidth, kNormalClientHeight};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  MoveWindow(window, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
             TRUE);
}

}  // namespace

// The task bar and the first top-level "Button" window are looked up once, here. A failed class
// registration is logged, but construction goes on.
OrvelScreenManager::OrvelScreenManager(HINSTANCE instance)
    : instance_(instance),
      taskbar_(FindWindowW(L"Shell_TrayWnd", nullptr)),
      start_button_(FindWindowW(L"Button", nullptr)) {
  g_current_screen_manager = this;
  if (ATOM atom = RegisterWindowClass(instance_, kCoverWindowClass, CoverWndProc, IDC_NO,
                                      COLOR_BACKGROUND)) {
    LOG(INFO) << "Cover window class registered successfully (atom=" << atom << ")";
  } else {
    LOG(ERROR) << "Failed to register 'cover' window class. Error: " << GetLastError();
  }
  if (ATOM atom = RegisterWindowClass(instance_, kMessageWindowClass, MessageWndProc, IDC_ARROW,
                                      COLOR_BTNFACE)) {
    LOG(INFO) << "Message window class registered successfully (atom=" << atom << ")";
  } else {
    LOG(ERROR) << "Failed to register 'message' window class. Error: " << GetLastError();
  }
}

OrvelScreenManager::~OrvelScreenManager() {
  if (g_current_screen_manager == this) g_current_screen_manager = nullptr;
  for (HWND cover : cover_windows_) client::DestroyOwnWindow(cover);
  LOG(INFO) << "OrvelScreenManager Teardown Complete";
}

void OrvelScreenManager::ShowTaskBar(bool show) {
  LOG(INFO) << "ShowTaskBar show: " << show << " taskbar_visible: " << taskbar_visible_;
  // taskbar_visible_ holds the last state applied, so a repeated request does nothing.
  if (show == taskbar_visible_) return;
  const int command = show ? SW_SHOW : SW_HIDE;
  if (taskbar_) ShowAndUpdate(taskbar_, command);
  // The Start button is shown or hidden only when it belongs to the task bar's process.
  if (IsShellStartButton(start_button_, taskbar_)) ShowAndUpdate(start_button_, command);
  taskbar_visible_ = show;
}

void OrvelScreenManager::SetSingleWindow(bool single) {
  LOG(INFO) << "SetSingleWindow single_window: " << TrueFalse(single);
  if (single == single_window_) {
    LOG(INFO) << "SetSingleWindow already set to [" << TrueFalse(single) << "]";
    return;
  }
  single_window_ = single;
  ShowTaskBar(!single);

  // Covers made hidden by CreateCoverWindows are shown maximised in single-window mode and hidden
  // otherwise.
  for (HWND cover : cover_windows_) ShowAndUpdate(cover, single ? SW_SHOWMAXIMIZED : SW_HIDE);
  // Every root window follows the mode, each in its own form: a second window must neither stay
  // outside the mode nor take the test's window's form.
  const HWND main = GetMainWindowHandle();
  std::vector<HWND> windows = GetRootWindowHandles();
  if (windows.empty()) windows.push_back(nullptr);  // the calls fail without effect, as before
  for (HWND window : windows) {
    ApplyWindowForm(window, orvel_window_forms::DecideWindowForm(window == main, single));
    UpdateWindow(window);
  }
}

// For a window that appears while single-window mode is on; does nothing otherwise.
void OrvelScreenManager::ApplySingleWindowForm(HWND window, bool main_window) const {
  if (!single_window_) return;
  ApplyWindowForm(window, orvel_window_forms::DecideWindowForm(main_window, true));
}

// True only when the window's rectangle equals the primary screen's exactly.
bool OrvelScreenManager::IsOverScreen(HWND window) const {
  RECT rect = {};
  if (!GetWindowRect(window, &rect)) return false;
  const RECT screen = CoverScreenRect();
  return rect.left == screen.left && rect.top == screen.top && rect.right == screen.right &&
         rect.bottom == screen.bottom;
}

// static
OrvelScreenManager* OrvelScreenManager::Current() { return g_current_screen_manager; }

void OrvelScreenManager::SetMaximized(bool maximize) {
  LOG(INFO) << "SetMaximized requested: " << maximize << ", current state:: " << maximized_;
  HWND main = GetMainWindowHandle();
  // ShowWindow is called only when the state changes, but UpdateWindow runs and maximized_ is set
  // every time.
  if (maximize && !maximized_)
    ShowWindow(main, SW_SHOWMAXIMIZED);
  else if (!maximize && maximized_)
    ShowWindow(main, SW_SHOWNORMAL);
  UpdateWindow(main);
  maximized_ = maximize;
}

void OrvelScreenManager::ShowCaptionedMaximized() {
  HWND main = GetMainWindowHandle();
  SetWindowLongPtrW(main, GWL_STYLE, static_cast<LONG_PTR>(kCaptionedWindowStyle));
  ShowAndUpdate(main, SW_SHOWMAXIMIZED);
}

void OrvelScreenManager::ShowMessage(const std::wstring& text) {
  HWND main = GetMainWindowHandle();
  RECT rect = {};
  if (!GetWindowRect(main, &rect)) {
    LOG(WARNING) << "ShowMessage: GetWindowRect failed; using fallback GetClientRect.";
    GetClientRect(main, &rect);
  }

  auto data = std::make_unique<MessageWindowData>();
  data->text = text;
  // Centres the message on the main window. For example, a window at {0,0,1920,1080} gives x = 960
  // - 290 = 670 and y = 540 - 80 = 460. With no main window the rectangle stays zero, giving -290
  // and -80.
  const int x = rect.left + (rect.right - rect.left) / 2 - kMessageWidth / 2;
  const int y = rect.top + (rect.bottom - rect.top) / 2 - kMessageHeight / 2;
  HWND window =
      CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kMessageWindowClass, L"", WS_BORDER, x, y,
                      kMessageWidth, kMessageHeight, nullptr, nullptr, instance_, data.get());
  if (!window) {
    LOG(ERROR) << "ShowMessage: Could not create message window. Error: " << GetLastError();
    return;  // the data goes with `data`
  }
  // WM_CREATE has already stored the pointer during CreateWindowExW, so the window frees it at
  // WM_DESTROY.
  data.release();  // the window owns it now
  ShowAndUpdate(window, SW_SHOW);
}

void OrvelScreenManager::CreateCoverWindows() {
  const int monitors = GetSystemMetrics(SM_CMONITORS);
  // With one monitor there is nothing to cover. New covers are added to any already held.
  if (monitors < 2) return;
  cover_windows_.reserve(cover_windows_.size() + static_cast<size_t>(monitors - 1));
  EnumDisplayMonitors(nullptr, nullptr, CoverMonitorEnumProc, reinterpret_cast<LPARAM>(this));
}

void OrvelScreenManager::AddCoverWindow(HWND window) {
  LOG(INFO) << "OrvelScreenManager::AddCoverWindow: coverWindow [" << window << "]";
  cover_windows_.push_back(window);
}

void OrvelScreenManager::RemoveCoverWindows() {
  for (HWND cover : cover_windows_) {
    // IsWindow skips handles that are already destroyed, such as covers destroyed along with their
    // owner.
    if (IsWindow(cover)) client::DestroyOwnWindow(cover);
  }
  cover_windows_.clear();
}

// Null when there is no root-window manager or no main root window; the Win32 calls that receive
// it then fail.
HWND GetMainWindowHandle() {
  client::RootWindowManager* manager = client::CurrentRootWindowManager();
  CefRefPtr<client::RootWindow> window = manager ? manager->GetMainRootWindow() : nullptr;
  return window ? window->GetWindowHandle() : nullptr;
}

void SetTopMost() {
  HWND main = GetMainWindowHandle();
  // SWP_NOMOVE and SWP_NOSIZE keep the geometry, and SWP_FRAMECHANGED makes Windows recompute the
  // frame after style changes.
  SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE);
  UpdateWindow(main);
}

void RemoveMenuBar() { SetMenu(GetMainWindowHandle(), nullptr); }

bool SetCaptureAffinity(HWND window, bool exclude) {
  if (SetWindowDisplayAffinity(window, exclude ? WDA_MONITOR : WDA_NONE)) {
    LOG(INFO) << "Capture affinity set. Exclude: [" << exclude << "]";
    return true;
  }
  LOG(ERROR) << "SetWindowDisplayAffinity failed. Exclude: [" << exclude
             << "] --- Error: " << GetLastError();
  return false;
}

bool SetMainWindowCaptureAffinity(bool exclude) {
  return SetCaptureAffinity(GetMainWindowHandle(), exclude);
}
