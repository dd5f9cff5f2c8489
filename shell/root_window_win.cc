#include "shell/root_window_win.h"

#include <boost/locale/encoding_utf.hpp>

#include "lockdown/orvel_screen_manager.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/geometry_util.h"
#include "shell/main_context.h"
#include "shell/main_message_loop.h"
#include "shell/temp_window_win.h"
#include "shell/util_win.h"

namespace client {

namespace {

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
constexpr UINT kIdTestFirst = 32700;
constexpr UINT kIdTestLast = 32718;

constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

bool IsTestOrExitCommand(UINT id) {
  return id == kIdAbout || id == kIdExit || (id >= kIdTestFirst && id <= kIdTestLast);
}

// The work area of the monitor that holds the rectangle.
CefRect WorkAreaOf(const CefRect& rect) {
  const POINT centre = {rect.x + rect.width / 2, rect.y + rect.height / 2};
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(MonitorFromPoint(centre, MONITOR_DEFAULTTONEAREST), &info)) {
    return CefRect(info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
                   info.rcWork.bottom - info.rcWork.top);
  }
  const RECT primary = GetPrimaryWorkArea();
  return CefRect(primary.left, primary.top, primary.right - primary.left,
                 primary.bottom - primary.top);
}

}  // namespace

RootWindowWin::RootWindowWin(bool use_alloy_style) : RootWindow(use_alloy_style) {}

RootWindowWin::~RootWindowWin() {
  REQUIRE_MAIN_THREAD();
  browser_window_.reset();
}

void RootWindowWin::Init(RootWindowDelegate* delegate, RootWindowConfigPtr config,
                         const CefBrowserSettings& settings) {
  DCHECK(delegate);
  DCHECK(!initialized_);
  delegate_ = delegate;
  with_controls_ = config->with_controls;
  always_on_top_ = config->always_on_top;
  with_osr_ = config->with_osr;
  CreateBrowserWindow(config->url);

  std::shared_ptr<RootWindowConfig> shared(config.release(), DeleteRootWindowConfig());
  if (CefCurrentlyOn(TID_UI)) {
    InitOnUIThread(shared, settings);
  } else {
    CefPostTask(TID_UI, base::BindOnce(&RootWindowWin::InitOnUIThread,
                                       CefRefPtr<RootWindowWin>(this), shared, settings));
  }
}

void RootWindowWin::InitOnUIThread(std::shared_ptr<RootWindowConfig> config,
                                   const CefBrowserSettings& settings) {
  CEF_REQUIRE_UI_THREAD();
  if (config->bounds.width > 0 && config->bounds.height > 0) {
    initial_bounds_ = config->bounds;
    initial_show_state_ = config->show_state;
  }
  // Without bounds of its own the window takes the primary work area (no restore preference is
  // kept by this build).

  auto create = [](CefRefPtr<RootWindowWin> self, CefBrowserSettings settings, bool hidden) {
    self->initialized_ = true;
    self->CreateRootWindow(settings, hidden);
  };
  MainMessageLoop* loop = MainMessageLoop::Get();
  if (!loop || loop->RunsTasksOnCurrentThread()) {
    create(this, settings, config->initially_hidden);
  } else {
    loop->PostClosure(base::BindOnce(create, CefRefPtr<RootWindowWin>(this), settings,
                                     config->initially_hidden));
  }
}

void RootWindowWin::CreateBrowserWindow(const std::string& startup_url) {
  if (with_osr_) {
    OsrRendererSettings osr_settings;
    if (MainContext* context = MainContext::Get()) context->PopulateOsrSettings(&osr_settings);
    browser_window_ = CreateOsrBrowserWindow(this, with_controls_, startup_url, osr_settings);
  } else {
    browser_window_ = CreateStdBrowserWindow(this, with_controls_, startup_url);
  }
  // Without a browser window there is no browser half to wait for when the window closes.
  browser_destroyed_ = !browser_window_;
}

void RootWindowWin::CreateRootWindow(const CefBrowserSettings& settings, bool initially_hidden) {
  REQUIRE_MAIN_THREAD();
  DCHECK(!hwnd_);
  HINSTANCE instance = GetCodeModuleHandle();
  const std::wstring title = LoadResourceText(kTitleResource);
  const std::wstring window_class = LoadResourceText(kClassResource);


  // Registered once per process: a later window finds the class there.
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof(existing);
  if (!GetClassInfoExW(instance, window_class.c_str(), &existing)) {
    WNDCLASSEXW wcex = {};
    wcex.cbSize = sizeof(WNDCLASSEXW);
    wcex.style = CS_HREDRAW | CS_VREDRAW;
    wcex.lpfnWndProc = RootWndProc;
    wcex.hInstance = instance;
    wcex.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kLargeIcon));
    wcex.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // No background brush: the browser covers the client area.
    wcex.lpszClassName = window_class.c_str();
    wcex.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(kSmallIcon));
    RegisterClassExW(&wcex);
  }

  find_message_id_ = RegisterWindowMessageW(L"commdlg_FindReplace");
  CHECK(find_message_id_);

  CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
  const bool no_activate = command_line && command_line->HasSwitch("no-activate");
  DWORD ex_style = 0;
  if (always_on_top_) ex_style |= WS_EX_TOPMOST;
  if (no_activate) ex_style |= WS_EX_NOACTIVATE;
  DWORD style = kWindowStyle;
  if (initial_show_state_ == 2) {
    style |= WS_MAXIMIZE;
  } else if (initial_show_state_ == 1) {
    style |= WS_MINIMIZE;
  }

  int x, y, width, height;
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

  browser_settings_ = settings;
  CreateWindowExW(ex_style, window_class.c_str(), title.c_str(), style, x, y, width, height,
                  nullptr, nullptr, instance, this);
  CHECK(hwnd_);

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
}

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
  if (popup_features.xSet) initial_bounds_.x = popup_features.x;
  if (popup_features.ySet) initial_bounds_.y = popup_features.y;
  if (popup_features.widthSet) initial_bounds_.width = popup_features.width;
  if (popup_features.heightSet) initial_bounds_.height = popup_features.height;
  if (!initial_bounds_.IsEmpty()) ClampWindowBounds(WorkAreaOf(initial_bounds_), initial_bounds_);
  CreateBrowserWindow(std::string());
  initialized_ = true;
  if (browser_window_) {
    browser_window_->GetPopupConfig(TempWindow::GetWindowHandle(), window_info, client, settings);
  }
}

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
  if (mode != ShowMinimized) UpdateWindow(hwnd_);
}

void RootWindowWin::Hide() {
  REQUIRE_MAIN_THREAD();
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

void RootWindowWin::ApplyBounds(CefRect rect, bool content_bounds, UINT flags) {
  REQUIRE_MAIN_THREAD();
  if (!hwnd_) return;
  if (content_bounds) {
    RECT window_rect = {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
    const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
    const bool has_menu = !(style & WS_CHILD) && GetMenu(hwnd_) != nullptr;
    AdjustWindowRectEx(&window_rect, style, has_menu, ex_style);
    rect = CefRect(window_rect.left, window_rect.top, window_rect.right - window_rect.left,
                   window_rect.bottom - window_rect.top);
  }
  ClampWindowBounds(WorkAreaOf(rect), rect);
  SetWindowPos(hwnd_, nullptr, rect.x, rect.y, rect.width, rect.height, flags);
}

void RootWindowWin::SetBounds(int x, int y, size_t width, size_t height, bool content_bounds) {
  ApplyBounds(CefRect(x, y, static_cast<int>(width), static_cast<int>(height)), content_bounds,
              SWP_NOZORDER);
}

bool RootWindowWin::DefaultToContentBounds() const {
  // Only windowless rendering with fake screen bounds uses content bounds; this build has none.
  return false;
}

void RootWindowWin::Close(bool force) {
  REQUIRE_MAIN_THREAD();
  if (!hwnd_) return;
  if (force) {
    DestroyWindow(hwnd_);
  } else {
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
  }
}

void RootWindowWin::SetDeviceScaleFactor(float device_scale_factor) {
  if (browser_window_ && with_osr_) browser_window_->SetDeviceScaleFactor(device_scale_factor);
}

std::optional<float> RootWindowWin::GetDeviceScaleFactor() const {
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
  auto* self = message == WM_NCCREATE ? nullptr : GetUserDataPtr<RootWindowWin*>(hwnd);
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<LPCREATESTRUCTW>(lparam);
    self = static_cast<RootWindowWin*>(create->lpCreateParams);
    DCHECK(self);
    SetWindowUserData(hwnd, self);
    self->hwnd_ = hwnd;
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);

  if (self->find_message_id_ && message == self->find_message_id_) {
    // Any program can send a registered message: only this window's own find record is read.
    if (reinterpret_cast<const FINDREPLACEW*>(lparam) != &self->find_state_) {
      LOG(ERROR) << "RootWndProc: ignoring a find message that does not carry this window's "
                    "find state";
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
      // The browser follows its parent; nothing to tell it while it has no screen information.
      return 0;
    case WM_SIZE:
      self->OnSize(wparam == SIZE_MINIMIZED);
      break;
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE && self->delegate_) {
        self->delegate_->OnRootWindowActivated(self);
      }
      break;
    case WM_SETFOCUS:
      self->OnFocus();
      return 0;
    case WM_ENABLE:
      if (wparam == TRUE) {
        self->OnFocus();
        return 0;
      }
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      if (self->GetBrowser()) return 0;
      break;
    case WM_CLOSE:
      if (self->OnClose()) return 0;
      break;
    case WM_COMMAND:
      if (self->OnCommand(LOWORD(wparam))) return 0;
      break;
    case WM_SYSKEYDOWN:
      if (wparam == VK_SPACE) {
        LOG(INFO) << "RootWndProc: Blocking WM_SYSKEYDOWN Alt-Space";
        return 0;
      }
      break;
    case WM_SYSCHAR:
      if (wparam == 0x20) {
        LOG(INFO) << "RootWndProc: Blocking WM_SYSCHAR Alt-Space";
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_KEYMENU) {
        LOG(INFO) << "RootWndProc: Blocking SC_KEYMENU";
        return 0;
      }
      break;
    case WM_ENTERMENULOOP:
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
      if (self->browser_window_ && self->browser_window_->GetWindowHandle()) {
        PostMessageW(self->browser_window_->GetWindowHandle(), message, wparam, lparam);
      }
      break;
    case WM_DPICHANGED:
      if (LOWORD(wparam) != HIWORD(wparam)) {
        LOG(ERROR) << "NOT IMPLEMENTED" << "Received non-square scaling factors";
        break;
      }
      if (self->hwnd_) {
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        if (self->with_osr_ && self->browser_window_) {
          self->browser_window_->SetDeviceScaleFactor(LOWORD(wparam) / 96.0f);
        }
        SetWindowPos(self->hwnd_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER);
      }
      break;
    case WM_NCDESTROY: {
      SetWindowUserData(hwnd, nullptr);
      self->hwnd_ = nullptr;
      self->window_destroyed_ = true;
      const LRESULT result = DefWindowProcW(hwnd, message, wparam, lparam);
      if (self->browser_destroyed_ && self->delegate_) self->delegate_->OnRootWindowDestroyed(self);
      return result;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void RootWindowWin::OnCreate(LPCREATESTRUCTW) {
  RECT client = {};
  GetClientRect(hwnd_, &client);
  // The main window carries neither tool bar nor menu.
  SetMenu(hwnd_, nullptr);

  if (is_popup_) {
    pending_popup_show_ = true;
    popup_rect_ = CefRect(client.left, client.top, client.right - client.left,
                          client.bottom - client.top);
    ShowPopupWhenReady();
  } else if (browser_window_) {
    const CefRect rect(client.left, client.top, client.right - client.left,
                       client.bottom - client.top);
    browser_window_->CreateBrowser(hwnd_, rect, browser_settings_, nullptr,
                                   delegate_ ? delegate_->GetRequestContext() : nullptr);
  }
  window_created_ = true;
}

void RootWindowWin::ShowPopupWhenReady() {
  if (!pending_popup_show_ || !browser_window_) return;
  CefRefPtr<CefBrowser> browser = browser_window_->GetBrowser();
  if (browser && browser->GetHost()->GetWindowHandle()) {
    pending_popup_show_ = false;
    browser_window_->ShowPopup(hwnd_, popup_rect_.x, popup_rect_.y, popup_rect_.width,
                               popup_rect_.height);
    return;
  }
  if (MainMessageLoop* loop = MainMessageLoop::Get()) {
    loop->PostClosure(base::BindOnce(&RootWindowWin::ShowPopupWhenReady,
                                     CefRefPtr<RootWindowWin>(this)));
  }
}

void RootWindowWin::OnSize(bool minimized) {
  if (!browser_window_) return;
  if (minimized) {
    browser_window_->Hide();
    return;
  }
  browser_window_->Show();
  RECT rect = {};
  GetClientRect(hwnd_, &rect);
  browser_window_->SetBounds(0, 0, static_cast<size_t>(rect.right), static_cast<size_t>(rect.bottom));
}

void RootWindowWin::OnFocus() {
  if (browser_window_ && hwnd_ && !(GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_DISABLED)) browser_window_->SetFocus(true);
}

bool RootWindowWin::OnClose() {
  if (browser_window_ && !browser_window_->IsClosing()) {
    CefRefPtr<CefBrowser> browser = browser_window_->GetBrowser();
    if (browser) {
      // The window stays until the browser has closed.
      browser->GetHost()->CloseBrowser(false);
      return true;
    }
  }
  return false;
}

bool RootWindowWin::OnCommand(UINT id) {
  // The test and exit commands belong to a window with controls: another program must not open
  // test windows or end the program by sending WM_COMMAND to the main window.
  if (IsTestOrExitCommand(id) && !with_controls_) {
    LOG(WARNING) << "RootWndProc: ignoring command " << id << " of a window without controls";
    return false;
  }
  if (id == kIdExit) {
    if (delegate_) delegate_->OnExit(this);
    return true;
  }
  if (id >= kIdTestFirst && id <= kIdTestLast) {
    if (delegate_) delegate_->OnTest(this, static_cast<int>(id));
    return true;
  }
  if (id == kIdReload || id == kIdStop) {
    if (CefRefPtr<CefBrowser> browser = GetBrowser()) {
      if (id == kIdReload) {
        browser->Reload();
      } else {
        browser->StopLoad();
      }
    }
    return true;
  }
  // Back and forward need history navigation on the browser, which the engine layer does not
  // offer yet; the find dialog is not built.
  if (id == kIdBack || id == kIdForward) return true;
  return false;
}

void RootWindowWin::OnFindEvent() {
  if (find_state_.Flags & FR_DIALOGTERM) {
    find_what_last_.clear();
    find_next_ = false;
  }
}

bool RootWindowWin::UseAlloyStyle() const { return use_alloy_style_; }

void RootWindowWin::OnBrowserCreated(CefRefPtr<CefBrowser>) {
  REQUIRE_MAIN_THREAD();
  if (is_popup_) {
    CreateRootWindow(CefBrowserSettings(), false);
  } else {
    OnSize(false);
  }
}

void RootWindowWin::OnBrowserWindowClosing() {}

void RootWindowWin::OnBrowserWindowDestroyed() {
  REQUIRE_MAIN_THREAD();
  browser_window_.reset();
  if (!window_destroyed_ && MainMessageLoop::Get()) {
    // The browser is gone first: the native window follows.
    MainMessageLoop::Get()->PostClosure(
        base::BindOnce(&RootWindowWin::Close, CefRefPtr<RootWindowWin>(this), true));
  }
  browser_destroyed_ = true;
  if (window_destroyed_ && delegate_) delegate_->OnRootWindowDestroyed(this);
}

void RootWindowWin::OnSetAddress(const std::string&) {}

void RootWindowWin::OnSetTitle(const std::string& title) {
  if (hwnd_) SetWindowTextW(hwnd_, boost::locale::conv::utf_to_utf<wchar_t>(title).c_str());
}

void RootWindowWin::OnSetFullscreen(bool) {}

void RootWindowWin::OnAutoResize(const CefSize& new_size) {
  ApplyBounds(CefRect(0, 0, new_size.width, new_size.height), true,
              SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
}

void RootWindowWin::OnContentsBounds(const CefRect& new_bounds) {
  SetBounds(new_bounds.x, new_bounds.y, static_cast<size_t>(new_bounds.width),
            static_cast<size_t>(new_bounds.height), DefaultToContentBounds());
}

void RootWindowWin::OnSetLoadingState(bool is_loading, bool, bool) {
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

void RootWindowWin::OnSetDraggableRegions(const std::vector<DraggableRegion>&) {}

bool RootWindowWin::GetRootWindowScreenRect(CefRect&) { return false; }

}  // namespace client
