/*
 * Creates and runs a top-level Win32 window that hosts one browser, windowed or windowless,
 * optionally with a tool bar of back, forward, reload and stop buttons and an address box. Init
 * (or InitAsPopup for engine pop-ups) records the configuration and makes the browser window
 * object, then CreateRootWindow registers the class and creates the native window, whose
 * RootWndProc binds this object at WM_NCCREATE and routes messages to the On* handlers. Work hops
 * between the engine's UI thread and the main message loop through posted closures that each hold
 * a reference to the window. Closing has two halves: the native window (WM_NCDESTROY sets
 * window_destroyed_) and the browser (OnBrowserWindowDestroyed sets browser_destroyed_), and
 * whichever ends second tells the delegate. Messages any program can send, such as tool-bar
 * commands, foreign find notifications, Alt-Space and moves in single-window mode, are dropped and
 * counted through LogIgnored.
 */
#include "shell/root_window_win.h"

#include <boost/locale/encoding_utf.hpp>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <ios>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/views/cef_display.h"
#include "platform/win/winuser_enum.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/about_dialog_win.h"
#include "shell/draggable_region_win.h"
#include "shell/foreign_message_log.h"
#include "shell/geometry_util.h"
#include "shell/main_context.h"
#include "shell/main_message_loop.h"
#include "shell/root_window_manager.h"
#include "shell/shell_delegate.h"
#include "shell/temp_window_win.h"
#include "shell/util_win.h"
#include "shell/window_scale_win.h"
#include "shell/window_restore_prefs.h"

namespace client {

namespace {

// Resource ids of the window title and class name strings and of the two icons, read from the code
// module by CreateRootWindow.
constexpr UINT kTitleResource = 103;
constexpr UINT kClassResource = 101;
constexpr WORD kLargeIcon = 101;
constexpr WORD kSmallIcon = 108;

// Commands of a window created with controls.
constexpr UINT kIdAbout = 104;
constexpr UINT kIdExit = 105;
constexpr UINT kIdBack = 200;
constexpr UINT kIdForward = 201;
constexpr UINT kIdReload = 202;
constexpr UINT kIdStop = 203;
constexpr UINT kIdFind = 32501;
// The test commands are an inclusive range of nineteen ids, 32700 through 32718, and OnCommand
// hands each one to the delegate's OnTest with its own id.
constexpr UINT kIdTestFirst = 32700;
constexpr UINT kIdTestLast = 32718;

// Tool-bar measures in logical units.
constexpr int kButtonWidth = 72;
// Turned into device pixels with the window's scale factor by ScaleToDevice in OnCreate, OnSize
// and GetWindowBoundsAndContinue, so the tool bar grows with the monitor's scale.
constexpr int kBarHeight = 24;
constexpr int kFontHeight = 14;
// The buttons and the address box start disabled; OnSetLoadingState enables them to match the
// browser's navigation state.
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_DISABLED;
constexpr DWORD kEditStyle =
    WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_BORDER | ES_AUTOVSCROLL | ES_AUTOHSCROLL;

// WS_CLIPCHILDREN keeps the root window's own painting off its child windows, the browser and the
// tool bar.
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

// OnFind passes sizeof(find_state_) as lStructSize, so this build-time check pins the size of the
// record the dialog is handed.
static_assert(sizeof(FINDREPLACEW) == 80, "the find dialog checks the record's size");

using EnableNonClientDpiScalingPtr = BOOL(WINAPI*)(HWND);
using EnableChildWindowDpiMessagePtr = BOOL(WINAPI*)(HWND, BOOL);

// Turns edges into origin and size: {left 10, top 20, right 110, bottom 220} becomes x 10, y 20,
// width 100, height 200.
CefRect ToCefRect(const RECT& rect) {
  return CefRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// Commands of the tool bar, the find dialog, the tests and exit: only a window with controls has
// them, so only such a window takes them.
bool IsControlsCommand(UINT id) {
  // Both ranges are inclusive: 202 (reload) lies within 200..203 and counts, while 204 and 32719
  // fall outside the ranges and the single ids, and do not.
  return id == kIdAbout || id == kIdExit || (id >= kIdTestFirst && id <= kIdTestLast) ||
         id == kIdFind || (id >= kIdBack && id <= kIdStop);
}

// What the window ignores or blocks of the messages that any program can send or post it as often
// as it likes: each kind has its own bounded lines (ForeignMessageLog).
enum class Ignored {
  kAltSpaceKey,
  kAltSpaceChar,
  kKeyMenu,
  kSystemCommand,
  kCommand,
  kFindMessage,
  kScaleChange,
  kSizingHint,
  kMinimised,
  // Not a kind: it sizes the table in LogIgnored, whose static_assert fails the build if a kind is
  // added without a log line.
  kCount,
};

void LogIgnored(Ignored kind, const std::string& details = std::string()) {
  // Built on the first call and never freed; entry N belongs to the kind whose enum value is N, so
  // this list must follow the enum's order.
  static ForeignMessageLog* const logs[] = {
      new ForeignMessageLog("RootWndProc: Blocking WM_SYSKEYDOWN Alt-Space"),
      new ForeignMessageLog("RootWndProc: Blocking WM_SYSCHAR Alt-Space"),
      new ForeignMessageLog("RootWndProc: Blocking SC_KEYMENU"),
      new ForeignMessageLog("RootWndProc: ignoring system command"),
      new ForeignMessageLog("RootWndProc: ignoring command"),
      new ForeignMessageLog(
          "RootWndProc: ignoring a find message that does not carry this window's find state"),
      new ForeignMessageLog("RootWndProc: Received non-square scaling factors; ignored"),
      new ForeignMessageLog("RootWndProc: could not hand a sizing message to the browser's window"),
      new ForeignMessageLog("RootWindowWin: minimised in single-window mode; restoring"),
  };
  static_assert(std::size(logs) == static_cast<size_t>(Ignored::kCount));
  // The details text, if any, is appended to the entry's fixed text, e.g. " 0xf060 in
  // single-window mode".
  logs[static_cast<size_t>(kind)]->Ignored(details);
}

// Formats in lower-case hexadecimal with a "0x" prefix: 61536 becomes "0xf060".
std::string Hex(UINT_PTR value) {
  std::ostringstream text;
  text << "0x" << std::hex << value;
  return text.str();
}

// Single-window mode keeps every root window full-screen: none may be minimised.
bool IsSingleWindowMode() {
  // Without a shell delegate the window is never in single-window mode.
  ShellDelegate* delegate = GetShellDelegate();
  return delegate && delegate->IsSingleWindowMode();
}

// The system commands that would take a window out of full screen: from a caption (dragging it,
// its system menu) or from another program. Single-window mode keeps every root window where it
// is, whatever its caption offers.
bool MovesOrSizes(WPARAM command) {
  // The low four bits of a system command are used by the system, so they are masked before
  // matching: a caption drag sends 0xF012, which masks to 0xF010, SC_MOVE.
  switch (command & 0xFFF0) {
    case SC_MINIMIZE:
    case SC_MAXIMIZE:
    case SC_RESTORE:
    case SC_SIZE:
    case SC_MOVE:
      return true;
    default:
      return false;
  }
}

// The work area, in device pixels, of the display that holds the rectangle (device pixels).
CefRect WorkAreaInPixels(const CefRect& rect) {
  // The rectangle is given in pixels (second argument true); the display's work area comes back in
  // screen coordinates and is converted to pixels.
  CefRefPtr<CefDisplay> display = CefDisplay::GetDisplayMatchingBounds(rect, true);
  if (display) return CefDisplay::ConvertScreenRectToPixels(display->GetWorkArea());
  // With no matching display the primary monitor's work area is used instead.
  return ToCefRect(GetPrimaryWorkArea());
}

}  // namespace

// The draggable region starts empty and is rebuilt in place by OnSetDraggableRegions; the
// destructor deletes it.
RootWindowWin::RootWindowWin(bool use_alloy_style)
    : RootWindow(use_alloy_style), draggable_region_(CreateRectRgn(0, 0, 0, 0)) {}

RootWindowWin::~RootWindowWin() {
  REQUIRE_MAIN_THREAD();
  // Frees the GDI objects this object made; the background brush made at class registration stays
  // with the class.
  if (draggable_region_) DeleteObject(draggable_region_);
  if (font_) DeleteObject(font_);
  browser_window_.reset();
}

// Runs on the main thread: the browser window object is made here, the placement and native window
// later, first on the UI thread and then back on the main loop.
void RootWindowWin::Init(RootWindowDelegate* delegate, RootWindowConfigPtr config,
                         const CefBrowserSettings& settings) {
  DCHECK(delegate);
  DCHECK(!initialized_);
  delegate_ = delegate;
  with_controls_ = config->with_controls;
  always_on_top_ = config->always_on_top;
  with_osr_ = config->with_osr;
  // With open_url unset the browser starts with an empty URL.
  CreateBrowserWindow(config->open_url ? config->url : std::string());

  // Moves the config into a shared pointer so the posted task can carry it by copy;
  // DeleteRootWindowConfig releases it when the last copy goes.
  std::shared_ptr<RootWindowConfig> shared(config.release(), DeleteRootWindowConfig());
  if (CefCurrentlyOn(TID_UI)) {
    InitOnUIThread(shared, settings);
  } else {
    // The bound reference keeps this object alive until InitOnUIThread has run.
    CefPostTask(TID_UI, base::BindOnce(&RootWindowWin::InitOnUIThread,
                                       CefRefPtr<RootWindowWin>(this), shared, settings));
  }
}

void RootWindowWin::InitOnUIThread(std::shared_ptr<RootWindowConfig> config,
                                   const CefBrowserSettings& settings) {
  CEF_REQUIRE_UI_THREAD();
  // Explicit positive bounds win, together with the configured show state; otherwise the saved
  // restore prefs are read.
  if (config->bounds.width > 0 && config->bounds.height > 0) {
    initial_bounds_ = config->bounds;
    initial_show_state_ = config->show_state;
  } else {
    // The placement an earlier window of the run left, or the forced show state.
    int show_state = initial_show_state_;
    std::optional<CefRect> bounds;
    if (LoadWindowRestorePrefs(show_state, bounds)) {
      initial_show_state_ = show_state;
      // The prefs hold screen coordinates, as SaveWindowPlacement writes them; they are turned
      // into pixels to match initial_bounds_.
      if (bounds) initial_bounds_ = CefDisplay::ConvertScreenRectToPixels(*bounds);
    }
  }
  // A windowless browser needs a scale factor before its window exists, so it is taken from the
  // display that holds the initial bounds.
  if (with_osr_) {
    if (CefRefPtr<CefDisplay> display = CefDisplay::GetDisplayMatchingBounds(initial_bounds_, true)) {
      initial_scale_factor_ = display->GetDeviceScaleFactor();
    }
  }

  // initialized_ is set on the main thread just before the native window is made there.
  auto create = [](CefRefPtr<RootWindowWin> self, CefBrowserSettings settings, bool hidden) {
    self->initialized_ = true;
    self->CreateRootWindow(settings, hidden);
  };
  MainMessageLoop* loop = MainMessageLoop::Get();
  // With no main loop, or when already on it, the window is made in this call; otherwise the
  // closure carries a reference and copies of the settings.
  if (!loop || loop->RunsTasksOnCurrentThread()) {
    create(this, settings, config->initially_hidden);
  } else {
    loop->PostClosure(base::BindOnce(create, CefRefPtr<RootWindowWin>(this), settings,
                                     config->initially_hidden));
  }
}

void RootWindowWin::CreateBrowserWindow(const std::string& startup_url) {
  if (with_osr_) {
    // The OSR settings are filled before the windowless browser is made from them;
    // DefaultToContentBounds later reads real_screen_bounds from the same copy.
    if (MainContext* context = MainContext::Get()) context->PopulateOsrSettings(&osr_settings_);
    browser_window_ = CreateOsrBrowserWindow(this, with_controls_, startup_url, osr_settings_);
  } else {
    browser_window_ = CreateStdBrowserWindow(this, with_controls_, startup_url);
  }
  // Without a browser window there is no browser half to wait for when the window closes.
  browser_destroyed_ = !browser_window_;
}

// Must run on the main thread, once per object: the DCHECK on hwnd_ rejects a second native
// window.
void RootWindowWin::CreateRootWindow(const CefBrowserSettings& settings, bool initially_hidden) {
  REQUIRE_MAIN_THREAD();
  DCHECK(!hwnd_);
  HINSTANCE instance = GetCodeModuleHandle();
  const std::wstring title = LoadResourceText(kTitleResource);
  const std::wstring window_class = LoadResourceText(kClassResource);


  // Registered once per process: a later window finds the class there.
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof(existing);
  // Only the first window of the process registers the class; later windows skip the brush and
  // icons, which the class already holds.
  if (!GetClassInfoExW(instance, window_class.c_str(), &existing)) {
    WNDCLASSEXW wcex = {};
    wcex.cbSize = sizeof(WNDCLASSEXW);
    wcex.style = CS_HREDRAW | CS_VREDRAW;
    wcex.lpfnWndProc = RootWndProc;
    wcex.hInstance = instance;
    wcex.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kLargeIcon));
    wcex.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The engine's background colour (0xAARRGGBB) as a colour reference (0x00BBGGRR); made once,
    // with the class, which keeps it.
    const uint32_t color = MainContext::Get() ? MainContext::Get()->GetBackgroundColor() : 0xFFFFFFFF;
    // The alpha byte is dropped and the channels reordered: 0xFF336699 gives RGB(0x33, 0x66,
    // 0x99).
    wcex.hbrBackground = CreateSolidBrush(RGB(static_cast<BYTE>(color >> 16),
                                              static_cast<BYTE>(color >> 8),
                                              static_cast<BYTE>(color)));
    wcex.lpszClassName = window_class.c_str();
    wcex.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(kSmallIcon));
    RegisterClassExW(&wcex);
  }

  // The id under which the find dialog notifies its owner; RootWndProc compares every message with
  // it, and the CHECK stops the process if registration returns zero.
  find_message_id_ = RegisterWindowMessageW(L"commdlg_FindReplace");
  CHECK(find_message_id_);

  CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
  // With the no-activate switch the window neither takes activation at creation nor when shown;
  // OnSetLoadingState lifts this after the first load ends.
  const bool no_activate = command_line && command_line->HasSwitch("no-activate");
  DWORD ex_style = 0;
  if (always_on_top_) ex_style |= WS_EX_TOPMOST;
  if (no_activate) ex_style |= WS_EX_NOACTIVATE;
  DWORD style = kWindowStyle;
  // Show state 2 creates the window maximised and 1 minimised; any other value leaves it normal.
  if (initial_show_state_ == 2) {
    style |= WS_MAXIMIZE;
  } else if (initial_show_state_ == 1) {
    style |= WS_MINIMIZE;
  }

  int x, y, width, height;
  // Positive initial bounds are used as given, and for a pop-up they are treated as the client
  // area and grown by the frame for this style; otherwise the window covers the primary work area.
  if (initial_bounds_.width > 0 && initial_bounds_.height > 0) {
    RECT window_rect = {initial_bounds_.x, initial_bounds_.y,
                        initial_bounds_.x + initial_bounds_.width,
                        initial_bounds_.y + initial_bounds_.height};
    if (is_popup_) AdjustWindowRectEx(&window_rect, style, with_controls_, ex_style);
    x = window_rect.left;
    y = window_rect.top;
    width = window_rect.right - window_rect.left;
    height = window_rect.bottom - window_rect.top;
  } else {
    const RECT work = GetPrimaryWorkArea();
    x = work.left;
    y = work.top;
    width = work.right - work.left;
    height = work.bottom - work.top;
  }

  // Stored before CreateWindowExW because WM_CREATE, and with it OnCreate, runs inside that call
  // and reads browser_settings_.
  browser_settings_ = settings;
  // The last argument hands this object to RootWndProc, which stores it and sets hwnd_ during
  // WM_NCCREATE; the CHECK below relies on that.
  CreateWindowExW(ex_style, window_class.c_str(), title.c_str(), style, x, y, width, height,
                  nullptr, nullptr, instance, this);
  CHECK(hwnd_);
  // Whoever opened it, the window is inside the lockdown before it is shown.
  if (ShellDelegate* delegate = GetShellDelegate()) delegate->LockDownRootWindow(hwnd_);

  // When non-client DPI scaling was not enabled at WM_NCCREATE, the window asks for DPI messages
  // for its child windows instead; the lookup runs once per process.
  if (!called_enable_non_client_dpi_scaling_ && IsProcessPerMonitorDpiAware()) {
    static const auto enable_child_dpi_message =
        FindUser32Function<EnableChildWindowDpiMessagePtr>("EnableChildWindowDpiMessage");
    if (enable_child_dpi_message) enable_child_dpi_message(hwnd_, TRUE);
  }

  // The no-activate switch wins over the saved show state, so such a window is shown without being
  // maximised or minimised.
  if (!initially_hidden) {
    ShowMode mode = ShowNormal;
    if (no_activate) {
      mode = ShowNoActivate;
    } else if (initial_show_state_ == 2) {
      mode = ShowMaximized;
    } else if (initial_show_state_ == 1) {
      mode = ShowMinimized;
    }
    Show(mode);
  }

  // A Close that arrived before the window existed is replayed here through the main loop, keeping
  // its force flag.
  if (kept_close_) {
    // Once the call that made the window is over (the engine's creation callback, for a pop-up).
    const bool force = *kept_close_;
    kept_close_.reset();
    RunOnMainLoop(base::BindOnce(&RootWindowWin::Close, CefRefPtr<RootWindowWin>(this), force));
  }
}

// Runs on the UI thread inside the engine's pop-up callback: it fills window_info, client and
// settings for the engine's browser, and the native root window is made later, in
// OnBrowserCreated.
void RootWindowWin::InitAsPopup(RootWindowDelegate* delegate, bool with_controls, bool with_osr,
                                const CefPopupFeatures& popup_features,
                                CefWindowInfo& window_info, CefRefPtr<CefClient>& client,
                                CefBrowserSettings& settings) {
  CEF_REQUIRE_UI_THREAD();
  DCHECK(delegate);
  DCHECK(!initialized_);
  delegate_ = delegate;
  with_controls_ = with_controls;
  with_osr_ = with_osr;
  is_popup_ = true;
  // Only the fields the page set change; the others keep their defaults.
  if (popup_features.xSet) initial_bounds_.x = popup_features.x;
  if (popup_features.ySet) initial_bounds_.y = popup_features.y;
  if (popup_features.widthSet) initial_bounds_.width = popup_features.width;
  if (popup_features.heightSet) initial_bounds_.height = popup_features.height;
  // The requested rectangle is in screen coordinates: it is converted to pixels and clamped into
  // the work area of the display it falls on.
  if (!initial_bounds_.IsEmpty()) {
    initial_bounds_ = CefDisplay::ConvertScreenRectToPixels(initial_bounds_);
    ClampWindowBounds(WorkAreaInPixels(initial_bounds_), initial_bounds_);
    if (with_osr_) {
      if (CefRefPtr<CefDisplay> display =
              CefDisplay::GetDisplayMatchingBounds(initial_bounds_, true)) {
        initial_scale_factor_ = display->GetDeviceScaleFactor();
      }
    }
  }
  CreateBrowserWindow(std::string());
  initialized_ = true;
  if (browser_window_) {
    // The root window does not exist yet, so the browser is configured with the temporary window's
    // handle.
    browser_window_->GetPopupConfig(TempWindow::GetWindowHandle(), window_info, client, settings);
  }
}

// Does nothing before the native window exists or after it is gone.
void RootWindowWin::Show(ShowMode mode) {
  REQUIRE_MAIN_THREAD();
  if (!hwnd_) return;
  int command = SW_SHOWNORMAL;
  switch (mode) {
    case ShowMinimized: command = SW_SHOWMINIMIZED; break;
    case ShowMaximized: command = SW_SHOWMAXIMIZED; break;
    case ShowNoActivate: command = SW_SHOWNOACTIVATE; break;
    default: break;
  }
  ShowWindow(hwnd_, command);
  // UpdateWindow paints the shown window at once; a minimised window has nothing to paint.
  if (mode != ShowMinimized) UpdateWindow(hwnd_);
}

void RootWindowWin::Hide() {
  REQUIRE_MAIN_THREAD();
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

// Turns a requested rectangle in screen coordinates into window bounds in pixels on the UI thread,
// then runs next on the main loop with them; nothing runs if the window has gone by then.
void RootWindowWin::GetWindowBoundsAndContinue(const CefRect& rect, bool content_bounds,
                                               std::function<void(const CefRect&)> next) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&RootWindowWin::GetWindowBoundsAndContinue,
                                       CefRefPtr<RootWindowWin>(this), rect, content_bounds,
                                       std::move(next)));
    return;
  }
  HWND hwnd = hwnd_;
  if (!hwnd) return;
  const std::optional<float> scale = GetDeviceScaleFactor();
  // A windowless browser uses its own scale factor; otherwise the display conversion decides.
  CefRect pixels = scale ? ScaleToDevice(rect, *scale) : CefDisplay::ConvertScreenRectToPixels(rect);
  if (content_bounds) {
    // The tool bar sits above the content, so the window starts one bar higher: content at y 100,
    // height 500 with a 24-pixel bar becomes y 76, height 524 before the frame is added.
    if (with_controls_) {
      const int bar_height = ScaleToDevice(kBarHeight, GetWindowScaleFactor(hwnd));
      pixels.y -= bar_height;
      pixels.height += bar_height;
    }
    RECT window_rect = {pixels.x, pixels.y, pixels.x + pixels.width, pixels.y + pixels.height};
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    // AdjustWindowRectEx has to know about a menu to add its height; child windows cannot have
    // one.
    const bool has_menu = !(style & WS_CHILD) && GetMenu(hwnd) != nullptr;
    AdjustWindowRectEx(&window_rect, style, has_menu, ex_style);
    pixels = ToCefRect(window_rect);
  }
  // The result is kept inside the work area of the display that holds it.
  ClampWindowBounds(WorkAreaInPixels(pixels), pixels);

  // The window is held until the continuation has run.
  auto run = [](CefRefPtr<RootWindowWin>, std::function<void(const CefRect&)> next,
                CefRect bounds) { next(bounds); };
  MainMessageLoop* loop = MainMessageLoop::Get();
  if (!loop || loop->RunsTasksOnCurrentThread()) {
    // Already on the main loop's thread, or without a loop, the continuation runs directly.
    next(pixels);
  } else {
    loop->PostClosure(base::BindOnce(run, CefRefPtr<RootWindowWin>(this), std::move(next), pixels));
  }
}

// The size is cast back to int for CefRect; the continuation moves and sizes the window without
// changing its z-order.
void RootWindowWin::SetBounds(int x, int y, size_t width, size_t height, bool content_bounds) {
  CefRefPtr<RootWindowWin> self(this);
  GetWindowBoundsAndContinue(
      CefRect(x, y, static_cast<int>(width), static_cast<int>(height)), content_bounds,
      [self](const CefRect& rect) {
        // The window may have been destroyed between the request and this continuation.
        if (self->hwnd_) {
          SetWindowPos(self->hwnd_, nullptr, rect.x, rect.y, rect.width, rect.height, SWP_NOZORDER);
        }
      });
}

bool RootWindowWin::DefaultToContentBounds() const {
  // Only windowless rendering with fake screen bounds ("fake-screen-bounds") sizes the content.
  return with_osr_ && !osr_settings_.real_screen_bounds;
}

// Without force, the page's close handshake runs through WM_CLOSE; with force, the window is
// destroyed at once.
void RootWindowWin::Close(bool force) {
  REQUIRE_MAIN_THREAD();
  if (!hwnd_) {
    // Still being made: the window closes as soon as it exists (a forced close wins). Once it has
    // gone there is nothing to close.
    if (!window_destroyed_) kept_close_ = force || kept_close_.value_or(false);
    return;
  }
  if (force) {
    DestroyOwnWindow(hwnd_);
    return;
  }
  // The window's own WM_CLOSE, later (a modal loop on this thread takes it too). Another program
  // can keep the queue full, which refuses the post: the close then goes through the program's
  // task queue, which loses no task.
  if (PostMessageW(hwnd_, WM_CLOSE, 0, 0)) return;
  // Read at once, before the logging can change the thread's last error.
  const DWORD error = GetLastError();
  LOG(WARNING) << "RootWindowWin: WM_CLOSE could not be posted (error " << error
               << "); the close runs from the task queue";
  RunOnMainLoop(base::BindOnce(&RootWindowWin::SendOwnClose, CefRefPtr<RootWindowWin>(this)));
}

// Delivers WM_CLOSE synchronously, so RootWndProc's close path runs inside this call.
void RootWindowWin::SendOwnClose() {
  REQUIRE_MAIN_THREAD();
  if (hwnd_) SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void RootWindowWin::CloseOnceBrowserIsClosing() {
  REQUIRE_MAIN_THREAD();
  // The engine's own WM_CLOSE may have taken the window already, or the browser be gone with it.
  if (hwnd_ && browser_window_ && browser_window_->IsClosing()) SendOwnClose();
}

// static
void RootWindowWin::RunOnMainLoop(base::OnceClosure closure) {
  if (MainMessageLoop* loop = MainMessageLoop::Get()) {
    loop->PostClosure(std::move(closure));
  } else {
    std::move(closure).Run();
  }
}

// Only a windowless browser has a scale factor of its own; otherwise the call is ignored.
void RootWindowWin::SetDeviceScaleFactor(float device_scale_factor) {
  if (browser_window_ && with_osr_) browser_window_->SetDeviceScaleFactor(device_scale_factor);
}

std::optional<float> RootWindowWin::GetDeviceScaleFactor() const {
  // Empty for a windowed browser, which callers read as "use the display's factor".
  if (browser_window_ && with_osr_) return browser_window_->GetDeviceScaleFactor();
  return std::nullopt;
}

CefRefPtr<CefBrowser> RootWindowWin::GetBrowser() const {
  return browser_window_ ? browser_window_->GetBrowser() : nullptr;
}

HWND RootWindowWin::GetWindowHandle() const { return hwnd_; }

bool RootWindowWin::WithWindowlessRendering() const { return with_osr_; }

// static
LRESULT CALLBACK RootWindowWin::RootWndProc(HWND hwnd, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
  // Messages that arrive before WM_NCCREATE find no user data yet, so self is null and they go to
  // the default procedure.
  auto* self = message == WM_NCCREATE ? nullptr : GetUserDataPtr<RootWindowWin*>(hwnd);
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<LPCREATESTRUCTW>(lparam);
    self = static_cast<RootWindowWin*>(create->lpCreateParams);
    DCHECK(self);
    SetWindowUserData(hwnd, self);
    // hwnd_ is set here, before WM_CREATE, so OnCreate and everything inside CreateWindowExW can
    // use it.
    self->hwnd_ = hwnd;
    if (IsProcessPerMonitorDpiAware()) {
      // Scales the caption and frame with the monitor's DPI; only possible during WM_NCCREATE.
      static const auto enable_non_client_dpi_scaling =
          FindUser32Function<EnableNonClientDpiScalingPtr>("EnableNonClientDpiScaling");
      self->called_enable_non_client_dpi_scaling_ =
          enable_non_client_dpi_scaling && enable_non_client_dpi_scaling(hwnd);
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
  // The window stays, and stays this object's, until the program destroys it.
  if (IsForeignDestroyMessage(hwnd, message)) return 0;

  // The id is zero until CreateRootWindow registers it; the registered id replaces none of the
  // cases below.
  if (self->find_message_id_ && message == self->find_message_id_) {
    // Any program can send a registered message: only this window's own find record is read.
    if (reinterpret_cast<const FINDREPLACEW*>(lparam) != &self->find_state_) {
      LogIgnored(Ignored::kFindMessage);
      return 0;
    }
    self->OnFindEvent();
    return 0;
  }

  switch (message) {
    case WM_CREATE:
      self->OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lparam));
      break;
    case WM_MOVE:
    case WM_MOVING:
      // Moves tell the browser a move started, so it can close pop-ups such as drop-downs, and may
      // refresh its screen information.
      if (CefRefPtr<CefBrowser> browser = self->GetBrowser()) {
        browser->GetHost()->NotifyMoveOrResizeStarted();
      }
      self->MaybeNotifyScreenInfoChanged();
      return 0;
    case WM_SIZE:
      self->OnSize(wparam == SIZE_MINIMIZED);
      // In single-window mode a minimised window is put back, after the browser has been hidden by
      // OnSize.
      if (wparam == SIZE_MINIMIZED) self->RestoreIfSingleWindow();
      break;
    case WM_ACTIVATE:
      // Only activation, not deactivation, is reported to the delegate.
      if (LOWORD(wparam) != WA_INACTIVE && self->delegate_) {
        self->delegate_->OnRootWindowActivated(self);
      }
      break;
    case WM_SETFOCUS:
      self->OnFocus();
      return 0;
    case WM_ENABLE:
      // When the window is enabled again, for example after a modal dialog ends, focus returns to
      // the browser.
      if (wparam == TRUE) {
        self->OnFocus();
        return 0;
      }
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Validates the update region without drawing; the browser's window covers the client area.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // With a browser present the background erase is skipped to avoid a flash of the class
      // brush; without one the brush paints it.
      if (self->GetBrowser()) return 0;
      break;
    case WM_GETOBJECT:
      // Windows sends the object id as a 32-bit value: compare it as one.
      if (static_cast<DWORD>(lparam) == static_cast<DWORD>(OBJID_CLIENT)) {
        // A client asking for the window's accessibility object turns on the engine's
        // accessibility for this browser.
        CefRefPtr<CefBrowser> browser = self->GetBrowser();
        if (browser && browser->GetHost()) browser->GetHost()->SetAccessibilityState(STATE_ENABLED);
      }
      break;
    case WM_CLOSE:
      // Whoever asks (the program, the engine, the updater, the system's End task), the page's
      // close handshake runs first; the program ends, giving the desktop back, once the last root
      // window is gone.
      if (!self->OnClose()) DestroyOwnWindow(hwnd);
      return 0;
    case WM_COMMAND:
      // Handled commands stop here; unknown or refused ones fall through to the default procedure.
      if (self->OnCommand(LOWORD(wparam))) return 0;
      break;
    case WM_SYSKEYDOWN:
      // Alt-Space would open the system menu, so the key is swallowed and logged.
      if (wparam == VK_SPACE) {
        LogIgnored(Ignored::kAltSpaceKey);
        return 0;
      }
      break;
    case WM_SYSCHAR:
      if (wparam == 0x20) {
        LogIgnored(Ignored::kAltSpaceChar);
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      // SC_KEYMENU would open the window menu from the keyboard, so it is refused along with the
      // keys above.
      if ((wparam & 0xFFF0) == SC_KEYMENU) {
        LogIgnored(Ignored::kKeyMenu);
        return 0;
      }
      if (MovesOrSizes(wparam) && IsSingleWindowMode()) {
        LogIgnored(Ignored::kSystemCommand, " " + Hex(wparam & 0xFFF0) + " in single-window mode");
        return 0;
      }
      // Moving or sizing by mouse or keyboard enters the system's modal loop inside
      // DefWindowProcW; nestable tasks stay allowed only for that call.
      if (((wparam & 0xFFF0) == SC_SIZE || (wparam & 0xFFF0) == SC_MOVE) &&
          CefCurrentlyOn(TID_UI)) {
        // The system's size/move loop runs inside this call: the engine's tasks must go on.
        CefSetNestableTasksAllowed(true);
        const LRESULT result = DefWindowProcW(hwnd, message, wparam, lparam);
        CefSetNestableTasksAllowed(false);
        return result;
      }
      break;
    case WM_ENTERMENULOOP:
      // A zero wparam means a window menu rather than a TrackPopupMenu menu; only then is the
      // engine told a modal loop is running, and told again when it ends.
      if (!wparam) CefSetOSModalLoop(true);
      break;
    case WM_EXITMENULOOP:
      if (!wparam) CefSetOSModalLoop(false);
      break;
    case WM_SIZING:
      // The rectangle lives only as long as this message: hand it on while it still exists.
      if (self->browser_window_ && self->browser_window_->GetWindowHandle()) {
        SendMessageW(self->browser_window_->GetWindowHandle(), message, wparam, lparam);
      }
      break;
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
      // Posted rather than sent; a refused post loses only this hint and is logged with the
      // message and the error code.
      if (self->browser_window_ && self->browser_window_->GetWindowHandle() &&
          !PostMessageW(self->browser_window_->GetWindowHandle(), message, wparam, lparam)) {
        // Only the browser's own sizing hint is lost: the sizes themselves still reach it.
        const DWORD error = GetLastError();
        LogIgnored(Ignored::kSizingHint,
                   " (" + Hex(message) + ", error " + std::to_string(error) + ")");
      }
      break;
    case WM_DPICHANGED:
      // LOWORD is the new horizontal DPI and HIWORD the vertical; unequal values are logged and
      // ignored.
      if (LOWORD(wparam) != HIWORD(wparam)) {
        LogIgnored(Ignored::kScaleChange, " (" + std::to_string(LOWORD(wparam)) + " by " +
                                              std::to_string(HIWORD(wparam)) + " dpi)");
        break;
      }
      if (self->hwnd_) {
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        if (self->with_osr_ && self->browser_window_) {
          // DPI 96 is scale 1, so 144 DPI gives 1.5 for a windowless browser.
          self->browser_window_->SetDeviceScaleFactor(LOWORD(wparam) / 96.0f);
        }
        // The window takes the rectangle the system suggests for the new DPI.
        SetWindowPos(self->hwnd_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER);
      }
      break;
    case WM_NCHITTEST: {
      // Client-area hits inside the draggable region are reported as caption hits, so the page's
      // draggable parts move the window.
      const LRESULT hit = DefWindowProcW(hwnd, message, wparam, lparam);
      if (hit == HTCLIENT) {
        POINT point = PointOf(lparam);
        ScreenToClient(hwnd, &point);
        if (PtInRegion(self->draggable_region_, point.x, point.y)) return HTCAPTION;
      }
      return hit;
    }
    case WM_NCDESTROY: {
      // The object is detached before the default procedure finishes the window, so no later
      // message reaches it.
      SetWindowUserData(hwnd, nullptr);
      self->hwnd_ = nullptr;
      self->window_destroyed_ = true;
      const LRESULT result = DefWindowProcW(hwnd, message, wparam, lparam);
      // The delegate hears of the end only when the browser half is also gone; otherwise
      // OnBrowserWindowDestroyed tells it. Nothing touches self after this call.
      if (self->browser_destroyed_ && self->delegate_) self->delegate_->OnRootWindowDestroyed(self);
      return result;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Runs inside CreateWindowExW during WM_CREATE, so hwnd_ is set but CreateRootWindow has not yet
// shown the window.
void RootWindowWin::OnCreate(LPCREATESTRUCTW) {
  HINSTANCE instance = GetCodeModuleHandle();
  RECT client = {};
  GetClientRect(hwnd_, &client);

  if (with_controls_) {
    const float scale = GetWindowScaleFactor(hwnd_);
    const int button_width = ScaleToDevice(kButtonWidth, scale);
    const int bar_height = ScaleToDevice(kBarHeight, scale);
    int x = client.left;
    // Each button is placed at x and then moves x one button width right, so the four sit side by
    // side from the left edge.
    auto make_button = [&](const wchar_t* text, UINT id) {
      HWND button = CreateWindowExW(0, L"BUTTON", text, kButtonStyle, x, client.top, button_width,
                                    bar_height, hwnd_,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance,
                                    nullptr);
      x += button_width;
      return button;
    };
    back_hwnd_ = make_button(L"Back", kIdBack);
    CHECK(back_hwnd_);
    forward_hwnd_ = make_button(L"Forward", kIdForward);
    CHECK(forward_hwnd_);
    reload_hwnd_ = make_button(L"Reload", kIdReload);
    CHECK(reload_hwnd_);
    stop_hwnd_ = make_button(L"Stop", kIdStop);
    CHECK(stop_hwnd_);
    // The address box starts after the four buttons; OnSize sets its final width from the client
    // area.
    edit_hwnd_ = CreateWindowExW(0, L"EDIT", nullptr, kEditStyle, x, client.top,
                                 client.right - button_width * 4, bar_height, hwnd_, nullptr,
                                 instance, nullptr);
    CHECK(edit_hwnd_);
    // Subclassed so Enter in the box loads its address; the user data lets EditWndProc find this
    // object.
    edit_wndproc_old_ = ReplaceWindowProc(edit_hwnd_, EditWndProc);
    SetWindowUserData(edit_hwnd_, this);
    client.top += bar_height;
    // No window of this program has a menu (the class names none and none is set), so there are
    // no test-menu items to remove.
  } else {
    // The main window carries neither tool bar nor menu.
    SetMenu(hwnd_, nullptr);
  }

  // A windowless pop-up takes the scale factor of its opener's window when one is found and has
  // one; otherwise the initial factor stays.
  if (with_osr_ && browser_window_) {
    float scale = initial_scale_factor_;
    if (is_popup_) {
      if (CefRefPtr<CefBrowser> opener = browser_window_->GetBrowser()) {
        // The host gives the opener's browser id; zero, or no main context, leaves the initial
        // scale.
        const int opener_id = opener->GetHost()->GetOpenerIdentifier();
        if (CefRefPtr<RootWindow> opener_window =
                opener_id && MainContext::Get()
                    ? MainContext::Get()->GetRootWindowManager()->GetWindowForBrowser(opener_id)
                    : nullptr) {
          scale = opener_window->GetDeviceScaleFactor().value_or(scale);
        }
      }
    }
    browser_window_->SetDeviceScaleFactor(scale);
  }

  const CefRect rect = ToCefRect(client);
  // A pop-up's browser was already made by the engine, so it is only shown in this window once
  // ready; any other window creates its browser here with the client rectangle.
  if (is_popup_) {
    pending_popup_show_ = true;
    popup_rect_ = rect;
    ShowPopupWhenReady();
  } else if (browser_window_) {
    browser_window_->CreateBrowser(hwnd_, rect, browser_settings_, nullptr,
                                   delegate_ ? delegate_->GetRequestContext() : nullptr);
  }
  window_created_ = true;
}

// Checks whether the browser has a native window yet and, until it does, checks again from the
// main loop; without a loop it tries once.
void RootWindowWin::ShowPopupWhenReady() {
  if (!pending_popup_show_ || !browser_window_) return;
  CefRefPtr<CefBrowser> browser = browser_window_->GetBrowser();
  if (browser && browser->GetHost()->GetWindowHandle()) {
    pending_popup_show_ = false;
    // Cleared before showing, so a later call does nothing.
    browser_window_->ShowPopup(hwnd_, popup_rect_.x, popup_rect_.y, popup_rect_.width,
                               popup_rect_.height);
    return;
  }
  if (MainMessageLoop* loop = MainMessageLoop::Get()) {
    loop->PostClosure(base::BindOnce(&RootWindowWin::ShowPopupWhenReady,
                                     CefRefPtr<RootWindowWin>(this)));
  }
}

// Minimising only hides the browser; any other size shows it and lays out the tool bar and browser
// in the client area.
void RootWindowWin::OnSize(bool minimized) {
  if (minimized) {
    if (browser_window_) browser_window_->Hide();
    return;
  }
  if (browser_window_) browser_window_->Show();

  RECT rect = {};
  GetClientRect(hwnd_, &rect);
  HWND browser_hwnd = browser_window_ ? browser_window_->GetWindowHandle() : nullptr;
  if (with_controls_ && edit_hwnd_) {
    const float scale = GetWindowScaleFactor(hwnd_);
    const int button_width = ScaleToDevice(kButtonWidth, scale);
    const int bar_height = ScaleToDevice(kBarHeight, scale);
    const int font_height = ScaleToDevice(kFontHeight, scale);
    // The font is rebuilt only when the scaled height changes, e.g. moving to a monitor with
    // another scale, and is then set on all five controls.
    if (font_height != font_height_) {
      font_height_ = font_height;
      if (font_) DeleteObject(font_);
      font_ = CreateFontW(font_height_, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                          L"Arial");
      for (HWND control : {back_hwnd_, forward_hwnd_, reload_hwnd_, stop_hwnd_, edit_hwnd_}) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
      }
    }

    // The tool bar and the browser move in one batch.
    HDWP batch = BeginDeferWindowPos(browser_hwnd ? 6 : 5);
    int x = rect.left;
    for (HWND button : {back_hwnd_, forward_hwnd_, reload_hwnd_, stop_hwnd_}) {
      // A failed DeferWindowPos returns null and drops the batch; the remaining steps are skipped
      // and the failure logged below.
      if (batch) batch = DeferWindowPos(batch, button, nullptr, x, 0, button_width, bar_height, SWP_NOZORDER);
      x += button_width;
    }
    if (batch) batch = DeferWindowPos(batch, edit_hwnd_, nullptr, x, 0, rect.right - x, bar_height, SWP_NOZORDER);
    if (batch && browser_hwnd) {
      // The browser fills the client area below the bar.
      batch = DeferWindowPos(batch, browser_hwnd, nullptr, rect.left, bar_height,
                             rect.right - rect.left, rect.bottom - bar_height, SWP_NOZORDER);
    }
    if (!batch || !EndDeferWindowPos(batch)) LOG(ERROR) << "RootWindowWin: tool-bar layout failed";
  } else if (browser_window_) {
    // Without a tool bar the browser fills the whole client area.
    browser_window_->SetBounds(0, 0, static_cast<size_t>(rect.right), static_cast<size_t>(rect.bottom));
  }
  MaybeNotifyScreenInfoChanged();
}

void RootWindowWin::MaybeNotifyScreenInfoChanged() {
  // With fake screen bounds the browser's screen information is not tied to the window, so it is
  // not refreshed.
  if (DefaultToContentBounds()) return;
  if (CefRefPtr<CefBrowser> browser = GetBrowser()) browser->GetHost()->NotifyScreenInfoChanged();
}

// Puts a minimised window back in single-window mode, once the minimising call is over.
void RootWindowWin::RestoreIfSingleWindow() {
  if (!IsSingleWindowMode()) return;
  LogIgnored(Ignored::kMinimised);
  // Restored once the minimising call is over, not inside it.
  auto restore = [](CefRefPtr<RootWindowWin> self) {
    // Rechecked when it runs: the window may be gone, no longer minimised, or the mode off.
    if (self->hwnd_ && IsIconic(self->hwnd_) && IsSingleWindowMode()) {
      ShowWindow(self->hwnd_, SW_RESTORE);
    }
  };
  if (MainMessageLoop* loop = MainMessageLoop::Get()) {
    loop->PostClosure(base::BindOnce(restore, CefRefPtr<RootWindowWin>(this)));
  } else {
    restore(this);
  }
}

void RootWindowWin::OnFocus() {
  // A disabled window, e.g. under a modal dialog, does not hand focus to its browser.
  if (browser_window_ && hwnd_ && !(GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_DISABLED)) browser_window_->SetFocus(true);
}

// Returns true when it has started the browser's close and the window must wait; false when the
// window can be destroyed now.
bool RootWindowWin::OnClose() {
  // The placement is kept for the next window of the run.
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof(placement);
  // The placement is saved on the UI thread; from elsewhere a task holding a reference carries a
  // copy.
  if (GetWindowPlacement(hwnd_, &placement)) {
    if (CefCurrentlyOn(TID_UI)) {
      SaveWindowPlacement(placement);
    } else {
      CefPostTask(TID_UI, base::BindOnce(&RootWindowWin::SaveWindowPlacement,
                                         CefRefPtr<RootWindowWin>(this), placement));
    }
  }
  if (browser_window_ && !browser_window_->IsClosing()) {
    CefRefPtr<CefBrowser> browser = browser_window_->GetBrowser();
    if (browser) {
      // The window stays until the browser has closed.
      browser->GetHost()->CloseBrowser(false);
      return true;
    }
  }
  // No browser, or one already closing: the caller destroys the window.
  return false;
}

// rcNormalPosition is the restored rectangle even for a minimised or maximised window; it is
// stored in screen coordinates and LoadWindowRestorePrefs hands it to the next window.
void RootWindowWin::SaveWindowPlacement(const WINDOWPLACEMENT& placement) {
  CEF_REQUIRE_UI_THREAD();
  const int show_state = placement.showCmd == SW_SHOWMINIMIZED   ? kShowStateMinimized
                         : placement.showCmd == SW_SHOWMAXIMIZED ? kShowStateMaximized
                                                                 : kShowStateNormal;
  SaveWindowRestorePrefs(show_state, CefDisplay::ConvertScreenRectFromPixels(
                                         ToCefRect(placement.rcNormalPosition)));
}

bool RootWindowWin::OnCommand(UINT id) {
  // Another program must not open test windows or the find dialog, move through the history or
  // end the program by sending WM_COMMAND to the main window.
  if (IsControlsCommand(id) && !with_controls_) {
    LogIgnored(Ignored::kCommand, " " + std::to_string(id) + " of a window without controls");
    return false;
  }
  if (id == kIdAbout) {
    OnAbout();
    return true;
  }
  if (id == kIdExit) {
    if (delegate_) delegate_->OnExit(this);
    return true;
  }
  if (id >= kIdTestFirst && id <= kIdTestLast) {
    if (delegate_) delegate_->OnTest(this, static_cast<int>(id));
    return true;
  }
  // Navigation commands count as handled even with no browser to act on.
  if (id == kIdBack || id == kIdForward || id == kIdReload || id == kIdStop) {
    if (CefRefPtr<CefBrowser> browser = GetBrowser()) {
      switch (id) {
        case kIdBack: browser->GoBack(); break;
        case kIdForward: browser->GoForward(); break;
        case kIdReload: browser->Reload(); break;
        default: browser->StopLoad(); break;
      }
    }
    return true;
  }
  if (id == kIdFind) {
    OnFind();
    return true;
  }
  return false;
}

void RootWindowWin::OnAbout() {
  ShowAboutDialog(hwnd_);
}

void RootWindowWin::OnFind() {
  // One find dialog per window: asking again focuses the open one.
  if (find_hwnd_) {
    ::SetFocus(find_hwnd_);
    return;
  }
  // The record is cleared and refilled for each dialog; its address is what RootWndProc checks
  // incoming find messages against.
  find_state_ = FINDREPLACEW{};
  find_state_.lStructSize = sizeof(find_state_);
  find_state_.hwndOwner = hwnd_;
  find_state_.Flags = FR_HIDEWHOLEWORD | FR_DOWN;
  find_state_.lpstrFindWhat = find_buff_;
  find_state_.wFindWhatLen = sizeof(find_buff_);
  find_hwnd_ = FindTextW(&find_state_);
  if (!find_hwnd_) {
    LOG(ERROR) << "RootWindowWin: the find dialog could not be opened";
    return;
  }
  // Subclassed so its activation can be reported to the main loop; FindWndProc undoes the link at
  // WM_NCDESTROY.
  find_wndproc_old_ = ReplaceWindowProc(find_hwnd_, FindWndProc);
  SetWindowUserData(find_hwnd_, this);
}

// Reacts to the dialog's notification by reading the flags it set in find_state_.
void RootWindowWin::OnFindEvent() {
  CefRefPtr<CefBrowser> browser = GetBrowser();
  // Closing the dialog ends the search and forgets its text, so the next search counts as new.
  if (find_state_.Flags & FR_DIALOGTERM) {
    if (browser) browser->GetHost()->StopFinding(true);
    find_what_last_.clear();
    find_next_ = false;
  } else if ((find_state_.Flags & FR_FINDNEXT) && browser) {
    const bool match_case = (find_state_.Flags & FR_MATCHCASE) != 0;
    // The text ends at its terminator or at the buffer's end, whichever comes first.
    const std::wstring find_what(find_buff_, wcsnlen(find_buff_, std::size(find_buff_)));
    // Changing the text or the case makes a new search: searching "cat" then "dog" stops the first
    // and starts over with find_next_ false; an empty text leaves the old search running.
    if (match_case != find_match_case_last_ || find_what != find_what_last_) {
      // A new search: the old one ends first.
      if (!find_what.empty()) {
        browser->GetHost()->StopFinding(true);
        find_next_ = false;
      }
      find_match_case_last_ = match_case;
      find_what_last_ = find_what;
    }
    // The first call of a search passes find_next_ false, every following call true.
    browser->GetHost()->Find(find_what, (find_state_.Flags & FR_DOWN) != 0, match_case, find_next_);
    find_next_ = true;
  }
}

// static
LRESULT CALLBACK RootWindowWin::EditWndProc(HWND hwnd, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
  REQUIRE_MAIN_THREAD();
  auto* self = GetUserDataPtr<RootWindowWin*>(hwnd);
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
  const WNDPROC old_proc = self->edit_wndproc_old_;
  switch (message) {
    case WM_CHAR:
      if (wparam == VK_RETURN) {
        // The first line of the address box, at most 255 characters.
        WCHAR line[256] = {};
        const WORD capacity = 255;
        std::memcpy(line, &capacity, sizeof(capacity));
        const LRESULT length = SendMessageW(hwnd, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line));
        // The copied text is not terminated, so one is added: a 3-character line gets its
        // terminator at index 3.
        if (length > 0) {
          line[std::min<LRESULT>(length, 255)] = L'\0';
          CefRefPtr<CefBrowser> browser = self->GetBrowser();
          if (browser && browser->GetMainFrame()) browser->GetMainFrame()->LoadURL(std::wstring(line));
        }
        return 0;
      }
      break;
    case WM_NCDESTROY:
      SetWindowUserData(hwnd, nullptr);
      // Cleared so OnSize, OnSetAddress and OnSetLoadingState stop using the destroyed box.
      self->edit_hwnd_ = nullptr;
      break;
    default:
      break;
  }
  // Every other message goes on to the edit control's own procedure.
  return CallWindowProcW(old_proc, hwnd, message, wparam, lparam);
}

// static
LRESULT CALLBACK RootWindowWin::FindWndProc(HWND hwnd, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
  REQUIRE_MAIN_THREAD();
  auto* self = GetUserDataPtr<RootWindowWin*>(hwnd);
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
  const WNDPROC old_proc = self->find_wndproc_old_;
  switch (message) {
    case WM_ACTIVATE:
      // Keyboard messages of the loop go to the dialog while it is active.
      if (MainMessageLoop* loop = MainMessageLoop::Get()) {
        // Tells the loop which modeless dialog should get its keyboard handling, or none once the
        // dialog is deactivated; the message ends here.
        loop->SetCurrentModelessDialog(LOWORD(wparam) == WA_INACTIVE ? nullptr : hwnd);
      }
      return 0;
    case WM_NCDESTROY:
      SetWindowUserData(hwnd, nullptr);
      // Cleared so the next find command opens a new dialog.
      self->find_hwnd_ = nullptr;
      break;
    default:
      break;
  }
  return CallWindowProcW(old_proc, hwnd, message, wparam, lparam);
}

bool RootWindowWin::UseAlloyStyle() const { return use_alloy_style_; }

// A pop-up's native window is only made once the engine has made its browser; a normal window just
// lays the new browser out.
void RootWindowWin::OnBrowserCreated(CefRefPtr<CefBrowser>) {
  REQUIRE_MAIN_THREAD();
  if (is_popup_) {
    CreateRootWindow(CefBrowserSettings(), false);
  } else {
    OnSize(false);
  }
}

void RootWindowWin::OnBrowserWindowClosing() {
  REQUIRE_MAIN_THREAD();
  // A windowless browser has no window the engine posts to: the root window follows its end.
  if (with_osr_) return;
  // The engine posts WM_CLOSE to the window once the page has agreed, which a full queue can
  // refuse: the window closes itself as well, through the task queue. Whichever comes first
  // destroys it; the other finds nothing to do.
  RunOnMainLoop(
      base::BindOnce(&RootWindowWin::CloseOnceBrowserIsClosing, CefRefPtr<RootWindowWin>(this)));
}

void RootWindowWin::OnBrowserWindowDestroyed() {
  REQUIRE_MAIN_THREAD();
  // The object is released before the checks; hwnd_ tells whether the native window is still
  // there.
  browser_window_.reset();
  // Its native window still there: the browser went first.
  if (hwnd_) LogWentWithoutCloseHandshake("its browser window was destroyed");
  // The native window is destroyed from the main loop, forced, because no handshake is left to
  // run.
  if (!window_destroyed_ && MainMessageLoop::Get()) {
    // The browser is gone first: the native window follows.
    MainMessageLoop::Get()->PostClosure(
        base::BindOnce(&RootWindowWin::Close, CefRefPtr<RootWindowWin>(this), true));
  }
  browser_destroyed_ = true;
  // Mirror of WM_NCDESTROY: whichever half ends second tells the delegate.
  if (window_destroyed_ && delegate_) delegate_->OnRootWindowDestroyed(this);
}

void RootWindowWin::OnSetAddress(const std::string& url) {
  // The UTF-8 address is converted to UTF-16 for the box.
  if (edit_hwnd_) SetWindowTextW(edit_hwnd_, boost::locale::conv::utf_to_utf<wchar_t>(url).c_str());
}

void RootWindowWin::OnSetTitle(const std::string& title) {
  if (hwnd_) SetWindowTextW(hwnd_, boost::locale::conv::utf_to_utf<wchar_t>(title).c_str());
}

void RootWindowWin::OnSetFullscreen(bool) {}

// Only the size changes: the requested size is treated as content, the window is shown without
// activation and keeps its position.
void RootWindowWin::OnAutoResize(const CefSize& new_size) {
  CefRefPtr<RootWindowWin> self(this);
  GetWindowBoundsAndContinue(
      CefRect(0, 0, new_size.width, new_size.height), true, [self](const CefRect& rect) {
        if (self->hwnd_) {
          SetWindowPos(self->hwnd_, nullptr, rect.x, rect.y, rect.width, rect.height,
                       SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
        }
      });
}

void RootWindowWin::OnContentsBounds(const CefRect& new_bounds) {
  // Whether the rectangle is content or window bounds follows DefaultToContentBounds.
  SetBounds(new_bounds.x, new_bounds.y, static_cast<size_t>(new_bounds.width),
            static_cast<size_t>(new_bounds.height), DefaultToContentBounds());
}

void RootWindowWin::OnSetLoadingState(bool is_loading, bool can_go_back, bool can_go_forward) {
  if (with_controls_ && edit_hwnd_) {
    // Back and forward follow the history; reload and stop are swapped while loading.
    EnableWindow(back_hwnd_, can_go_back);
    EnableWindow(forward_hwnd_, can_go_forward);
    EnableWindow(reload_hwnd_, !is_loading);
    EnableWindow(stop_hwnd_, is_loading);
    EnableWindow(edit_hwnd_, TRUE);
  }
  // Only when a load ends is the no-activate style taken off the window and the browser's window,
  // so later clicks activate them.
  if (is_loading || !hwnd_) return;
  const LONG_PTR ex_style = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
  if (ex_style & WS_EX_NOACTIVATE) {
    SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ex_style & ~static_cast<LONG_PTR>(WS_EX_NOACTIVATE));
    if (browser_window_ && browser_window_->GetWindowHandle()) {
      HWND child = browser_window_->GetWindowHandle();
      SetWindowLongPtrW(child, GWL_EXSTYLE,
                        GetWindowLongPtrW(child, GWL_EXSTYLE) &
                            ~static_cast<LONG_PTR>(WS_EX_NOACTIVATE));
    }
  }
}

void RootWindowWin::OnSetDraggableRegions(const std::vector<DraggableRegion>& regions) {
  // Rebuilt in order, so later regions win: draggable (0,0,100,30) then non-draggable (80,0,20,30)
  // leaves x 0 to 80 draggable.
  SetRectRgn(draggable_region_, 0, 0, 0, 0);
  for (const DraggableRegion& region : regions) {
    HRGN part = CreateRectRgn(region.bounds.x, region.bounds.y, region.bounds.x + region.bounds.width,
                              region.bounds.y + region.bounds.height);
    CombineRgn(draggable_region_, draggable_region_, part, region.draggable ? RGN_OR : RGN_DIFF);
    DeleteObject(part);
  }
  if (!hwnd_) return;
  if (regions.empty()) {
    // An empty list takes the callbacks off the child windows; otherwise each child is handed the
    // region.
    EnumChildWindows(hwnd_, UnsubclassWindow, 0);
  } else {
    EnumChildWindows(hwnd_, SubclassWindow, reinterpret_cast<LPARAM>(draggable_region_));
  }
}

// Reports no rectangle of its own, leaving the output untouched.
bool RootWindowWin::GetRootWindowScreenRect(CefRect&) { return false; }

}  // namespace client
