/*
 * Backs each top-level Views window with a real Win32 window. CreateTopLevelWindow builds a
 * SimWindow, CreateNative creates its HWND, and a process-wide map from handle to SimWindow lets
 * WindowProc and the test helpers find it. Native messages drive the view side: WM_SIZE and
 * WM_MOVE pull the rectangle back through SyncBounds into layout and the delegate, WM_CLOSE goes
 * through Close's delegate checks, and WM_DESTROY tears down the menu, overlays, children and
 * delegate. Most operations check hwnd_ and destroyed_ first, so calls after destruction do
 * nothing. Overlays dock a view inside the window and are placed again on each layout, while
 * menus, accelerators and focus are kept as plain state.
 */
#include "platform/cef/sim/views/window.h"

#include <mutex>

#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/menu_model.h"
#include "platform/cef/sim/views/controls.h"
#include "platform/win/winuser.h"

namespace cef_sim {

namespace {
// Registered by CreateNative and shared by every window it creates.
constexpr wchar_t kWindowClass[] = L"CefViewsWindow";
}  // namespace

namespace {

// Allocated once and never freed, so it is still there for lookups made during static destruction.
std::map<HWND, SimWindow*>& Windows() {
  static auto* windows = new std::map<HWND, SimWindow*>;
  return *windows;
}

// Turns edges into position and size; left 10 and right 110 give width 100.
CefRect RectOf(const RECT& rect) {
  return CefRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// MONITOR_DEFAULTTONEAREST still returns a monitor when the window lies off every display.
MONITORINFO MonitorOf(HWND hwnd) {
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
  return info;
}

}  // namespace

// Any runtime style other than Alloy leaves runtime_style_ at its default.
SimWindow::SimWindow(CefRefPtr<CefWindowDelegate> delegate) : delegate_(delegate) {
  window_ = this;
  if (delegate_ && delegate_->GetWindowRuntimeStyle() == CEF_RUNTIME_STYLE_ALLOY)
    runtime_style_ = CEF_RUNTIME_STYLE_ALLOY;
}

SimWindow::~SimWindow() = default;

SimWindow* SimWindow::FromHandle(HWND hwnd) {
  auto it = Windows().find(hwnd);
  return it == Windows().end() ? nullptr : it->second;
}

std::vector<HWND> SimWindow::Handles() {
  std::vector<HWND> handles;
  for (const auto& [hwnd, window] : Windows()) handles.push_back(hwnd);
  return handles;
}

bool SimWindow::CreateNative() {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &SimWindow::WindowProc;
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);  // fails harmlessly when it is registered already

  CefRefPtr<CefWindow> self(this);
  DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  HWND owner = nullptr;
  if (delegate_) {
    // A frameless window replaces the whole style, and the resize, maximize and minimize bits are
    // then cleared from that.
    if (delegate_->IsFrameless(self)) style = WS_POPUP | WS_CLIPCHILDREN;
    if (!delegate_->CanResize(self)) style &= ~static_cast<DWORD>(WS_THICKFRAME);
    if (!delegate_->CanMaximize(self)) style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
    if (!delegate_->CanMinimize(self)) style &= ~static_cast<DWORD>(WS_MINIMIZEBOX);
    bool is_menu = false;
    bool can_activate_menu = true;
    if (CefRefPtr<CefWindow> parent =
            delegate_->GetParentWindow(self, &is_menu, &can_activate_menu)) {
      // A parent window becomes the native owner.
      owner = parent->GetWindowHandle();
    }
  }
  CefRect bounds = delegate_ ? delegate_->GetInitialBounds(self) : CefRect();
  if (bounds.IsEmpty()) {
    // No bounds of its own: its preferred size at the primary display's origin.
    CefSize size = PreferredSize();
    // Falls back to 800x600 when either side of the preferred size is zero or negative.
    if (size.width <= 0 || size.height <= 0) size = CefSize{800, 600};
    bounds = CefRect(0, 0, size.width, size.height);
  }
  hwnd_ = CreateWindowExW(0, kWindowClass, L"", style, bounds.x, bounds.y, bounds.width,
                          bounds.height, owner, nullptr, nullptr, nullptr);
  if (!hwnd_) return false;
  // Messages sent while CreateWindowExW runs arrive before this entry exists and go to
  // DefWindowProcW, so SyncBounds below picks up the bounds they would have set.
  Windows()[hwnd_] = this;
  // This self-reference keeps the window alive until OnNativeDestroyed clears it.
  self_ = this;
  SyncBounds();
  return true;
}

LRESULT CALLBACK SimWindow::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Held so the window outlives handlers that destroy it.
  CefRefPtr<SimWindow> window = FromHandle(hwnd);
  if (!window) return DefWindowProcW(hwnd, message, wparam, lparam);
  switch (message) {
    case WM_CLOSE:
      // Returns without DefWindowProcW so the window can only close through Close, whose delegate
      // may refuse.
      window->Close();
      return 0;
    case WM_ACTIVATE:
      if (window->delegate_)
        window->delegate_->OnWindowActivationChanged(window.get(), LOWORD(wparam) != WA_INACTIVE);
      break;
    case WM_SIZE:
    case WM_MOVE:
      window->SyncBounds();
      break;
    case WM_DESTROY:
      window->OnNativeDestroyed();
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Bounds are the outer screen rectangle; an unchanged rectangle neither lays out nor notifies the
// delegate.
void SimWindow::SyncBounds() {
  if (!hwnd_ || destroyed_) return;
  RECT rect = {};
  GetWindowRect(hwnd_, &rect);
  const CefRect bounds = RectOf(rect);
  if (bounds == bounds_) return;
  bounds_ = bounds;
  Layout();
  if (delegate_) delegate_->OnWindowBoundsChanged(this, bounds);
}

void SimWindow::Layout() {
  // in_layout_ makes a Layout reached again from a layout callback return at once.
  if (in_layout_ || destroyed_) return;
  in_layout_ = true;
  LayoutChildren();
  LayoutOverlays();
  in_layout_ = false;
}

void SimWindow::LayoutOverlays() {
  // Loops over a copy because placing an overlay calls into view code that may add or remove
  // overlays.
  const std::vector<CefRefPtr<SimOverlayController>> overlays = overlays_;
  for (const CefRefPtr<SimOverlayController>& overlay : overlays) overlay->Place();
}

// Closes the menu, destroys overlays and removes children before destroyed_ is set, then
// unregisters the handle. The delegate is moved out so it is told once and released, and clearing
// self_ last may drop the final outside reference while keep holds the object until return.
void SimWindow::OnNativeDestroyed() {
  if (destroyed_) return;
  CefRefPtr<SimWindow> keep(this);
  destroying_ = true;
  CancelMenu();
  const std::vector<CefRefPtr<SimOverlayController>> overlays = overlays_;
  for (const CefRefPtr<SimOverlayController>& overlay : overlays) overlay->Destroy();
  while (!children_.empty()) RemoveChild(children_.back());
  destroyed_ = true;
  Windows().erase(hwnd_);
  if (CefRefPtr<CefWindowDelegate> delegate = std::move(delegate_)) delegate->OnWindowDestroyed(this);
  modal_parent_ = nullptr;
  menu_button_ = nullptr;
  icon_ = nullptr;
  self_ = nullptr;
}

CefSize SimWindow::IntrinsicPreferredSize() { return SimViewBase::IntrinsicPreferredSize(); }

// Moves the native window, then reads back whatever rectangle Windows actually applied.
void SimWindow::SetBounds(const CefRect& bounds) {
  if (!hwnd_ || destroyed_) return;
  MoveWindow(hwnd_, bounds.x, bounds.y, bounds.width, bounds.height, TRUE);
  SyncBounds();
}

CefRect SimWindow::GetBounds() {
  // Reads the native rectangle first so the answer reflects moves made outside this class.
  if (hwnd_ && !destroyed_) SyncBounds();
  return bounds_;
}

void SimWindow::SetSize(const CefSize& size) {
  const CefRect bounds = GetBounds();
  SetBounds(CefRect(bounds.x, bounds.y, size.width, size.height));
}

void SimWindow::SetPosition(const CefPoint& position) {
  const CefRect bounds = GetBounds();
  SetBounds(CefRect(position.x, position.y, bounds.width, bounds.height));
}

bool SimWindow::IsVisible() { return hwnd_ && !destroyed_ && IsWindowVisible(hwnd_); }

// The delegate's initial show state is asked only on the first Show. Hidden returns without
// showing, and fullscreen resizes the window and then shows it normally. Later calls use SW_SHOW
// for a minimized or maximized window so it keeps that state.
void SimWindow::Show() {
  if (!hwnd_ || destroyed_) return;
  int command = SW_SHOWNORMAL;
  if (!shown_once_) {
    shown_once_ = true;
    const cef_show_state_t state =
        delegate_ ? delegate_->GetInitialShowState(this) : CEF_SHOW_STATE_NORMAL;
    if (state == CEF_SHOW_STATE_MINIMIZED) command = SW_SHOWMINIMIZED;
    if (state == CEF_SHOW_STATE_MAXIMIZED) command = SW_SHOWMAXIMIZED;
    if (state == CEF_SHOW_STATE_FULLSCREEN) SetFullscreen(true);
    if (state == CEF_SHOW_STATE_HIDDEN) return;
  } else if (IsIconic(hwnd_) || IsZoomed(hwnd_)) {
    command = SW_SHOW;
  }
  ShowWindow(hwnd_, command);
}

void SimWindow::ShowAsBrowserModalDialog(CefRefPtr<CefBrowserView> browser_view) {
  // The modal parent stays disabled until Close enables it again.
  modal_parent_ = browser_view ? browser_view->GetWindow() : nullptr;
  if (modal_parent_ && hwnd_) EnableWindow(modal_parent_->GetWindowHandle(), FALSE);
  Show();
}

void SimWindow::Hide() {
  if (hwnd_ && !destroyed_) ShowWindow(hwnd_, SW_HIDE);
}

void SimWindow::CenterWindow(const CefSize& size) {
  if (!hwnd_ || destroyed_) return;
  const CefRect work = RectOf(MonitorOf(hwnd_).rcWork);
  // Centers in the work area; a 1920x1040 work area at (0,0) and an 800x600 size give (560,220).
  SetBounds(CefRect(work.x + (work.width - size.width) / 2,
                    work.y + (work.height - size.height) / 2, size.width, size.height));
}

void SimWindow::Close() {
  if (!hwnd_ || destroyed_) return;
  CefRefPtr<SimWindow> keep(this);
  // CanClose can veto; OnWindowClosing runs before the native window is destroyed.
  if (delegate_ && !delegate_->CanClose(this)) return;
  if (delegate_) delegate_->OnWindowClosing(this);
  if (modal_parent_) EnableWindow(modal_parent_->GetWindowHandle(), TRUE);
  // OnWindowClosing may already have destroyed the window; DestroyWindow sends WM_DESTROY, which
  // reaches OnNativeDestroyed.
  if (!destroyed_) DestroyWindow(hwnd_);
}

void SimWindow::Activate() {
  if (hwnd_ && !destroyed_) SetActiveWindow(hwnd_);
}

bool SimWindow::IsActive() { return hwnd_ && !destroyed_ && GetActiveWindow() == hwnd_; }

void SimWindow::SetAlwaysOnTop(bool on_top) {
  if (!hwnd_ || destroyed_) return;
  SetWindowPos(hwnd_, on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool SimWindow::IsAlwaysOnTop() {
  return hwnd_ && !destroyed_ && (GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

void SimWindow::Maximize() {
  if (hwnd_ && !destroyed_) ShowWindow(hwnd_, SW_MAXIMIZE);
}

void SimWindow::Minimize() {
  if (hwnd_ && !destroyed_) ShowWindow(hwnd_, SW_MINIMIZE);
}

void SimWindow::Restore() {
  if (hwnd_ && !destroyed_) ShowWindow(hwnd_, SW_RESTORE);
}

void SimWindow::SetFullscreen(bool fullscreen) {
  if (!hwnd_ || destroyed_ || fullscreen == fullscreen_) return;
  CefRefPtr<SimWindow> keep(this);
  // The delegate is told before (false) and after (true) the change.
  if (delegate_) delegate_->OnWindowFullscreenTransition(this, false);
  fullscreen_ = fullscreen;
  if (fullscreen) {
    // Saved on entering fullscreen and restored on leaving it.
    GetWindowRect(hwnd_, &restore_rect_);
    const RECT monitor = MonitorOf(hwnd_).rcMonitor;
    SetBounds(RectOf(monitor));
  } else {
    SetBounds(RectOf(restore_rect_));
  }
  if (delegate_) delegate_->OnWindowFullscreenTransition(this, true);
}

bool SimWindow::IsMaximized() { return hwnd_ && !destroyed_ && IsZoomed(hwnd_); }

bool SimWindow::IsMinimized() { return hwnd_ && !destroyed_ && IsIconic(hwnd_); }

CefRefPtr<CefView> SimWindow::GetFocusedView() {
  return focused_ ? focused_->AsView() : nullptr;
}

void SimWindow::SetTitle(const CefString& title) {
  title_ = title.ToString();
  if (hwnd_ && !destroyed_) SetWindowTextW(hwnd_, title.ToWString().c_str());
}

// Refuses an unknown view or one that already has a parent; the controller's constructor hides the
// view until SetVisible.
CefRefPtr<CefOverlayController> SimWindow::AddOverlayView(CefRefPtr<CefView> view,
                                                          cef_docking_mode_t docking_mode,
                                                          bool can_activate) {
  SimViewBase* base = SimViewBase::Of(view);
  if (!base || destroyed_ || base->parent_) return nullptr;
  CefRefPtr<SimOverlayController> overlay =
      new SimOverlayController(this, view, docking_mode, can_activate);
  overlays_.push_back(overlay);
  base->SetWindowRecursively(this);
  return overlay.get();
}

void SimWindow::RemoveOverlay(SimOverlayController* overlay) {
  overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(),
                                 [&](const CefRefPtr<SimOverlayController>& entry) {
                                   return entry.get() == overlay;
                                 }),
                  overlays_.end());
}

std::vector<CefRefPtr<CefOverlayController>> SimWindow::overlays() const {
  std::vector<CefRefPtr<CefOverlayController>> result;
  for (const CefRefPtr<SimOverlayController>& overlay : overlays_) result.push_back(overlay.get());
  return result;
}

// Only one menu is open at a time; a previous one is cancelled, with MenuClosed sent, before this
// is recorded.
void SimWindow::ShowMenu(CefRefPtr<CefMenuModel> menu_model, const CefPoint& screen_point,
                         cef_menu_anchor_position_t anchor_position) {
  if (destroyed_ || !menu_model) return;
  CancelMenu();
  open_menu_ = ViewsMenuRecord{menu_model, screen_point, anchor_position};
}

void SimWindow::CancelMenu() {
  if (!open_menu_) return;
  CefRefPtr<CefMenuModel> model = open_menu_->model;
  // Cleared before any callback, so a nested CancelMenu finds no menu and returns.
  open_menu_.reset();
  if (CefRefPtr<CefButton> button = std::move(menu_button_))
    button->SetState(CEF_BUTTON_STATE_NORMAL);
  auto* sim_model = dynamic_cast<SimMenuModel*>(model.get());
  if (sim_model && sim_model->delegate()) sim_model->delegate()->MenuClosed(model);
}

CefRefPtr<CefDisplay> SimWindow::GetDisplay() {
  if (!hwnd_ || destroyed_) return nullptr;
  RECT rect = {};
  GetWindowRect(hwnd_, &rect);
  return CefDisplay::GetDisplayMatchingBounds(RectOf(rect), false);
}

void SimWindow::SetAccelerator(int command_id, int key_code, bool shift_pressed, bool ctrl_pressed,
                               bool alt_pressed, bool high_priority) {
  // Keeps one accelerator per command id: setting command 7 twice leaves a single entry with the
  // newer keys.
  accelerators_.erase(std::remove_if(accelerators_.begin(), accelerators_.end(),
                                     [&](const ViewsAccelerator& entry) {
                                       return entry.command_id == command_id;
                                     }),
                      accelerators_.end());
  accelerators_.push_back(
      {command_id, key_code, shift_pressed, ctrl_pressed, alt_pressed, high_priority});
}

namespace {
// Notifies each view before its children, walking a copy of children_ so a handler that changes
// the tree does not break the loop.
void ThemeChangedRecursively(SimViewBase* view) {
  if (!view) return;
  if (CefRefPtr<CefViewDelegate> delegate = view->view_delegate())
    delegate->OnThemeChanged(view->AsView());
  const std::vector<CefRefPtr<CefView>> children = view->children_;
  for (const CefRefPtr<CefView>& child : children) ThemeChangedRecursively(SimViewBase::Of(child));
}
}  // namespace

void SimWindow::ThemeChanged() {
  ThemeChangedRecursively(this);
  // Overlay views are not in children_, so each is notified separately.
  const std::vector<CefRefPtr<SimOverlayController>> overlays = overlays_;
  for (const CefRefPtr<SimOverlayController>& overlay : overlays)
    ThemeChangedRecursively(SimViewBase::Of(overlay->GetContentsView()));
}

// focused_ changes before any callback. OnBlur reaches the old view first, and a browser view's
// host gets focus before OnFocus reaches the new view.
void SimWindow::SetFocused(SimViewBase* view) {
  if (focused_ == view) return;
  SimViewBase* old = focused_;
  focused_ = view;
  if (old) {
    if (CefRefPtr<CefViewDelegate> delegate = old->view_delegate()) delegate->OnBlur(old->AsView());
  }
  if (view) {
    if (CefRefPtr<CefBrowserView> browser_view = view->AsView()->AsBrowserView()) {
      if (CefRefPtr<CefBrowser> browser = browser_view->GetBrowser())
        browser->GetHost()->SetFocus(true);
    }
    if (CefRefPtr<CefViewDelegate> delegate = view->view_delegate())
      delegate->OnFocus(view->AsView());
  }
}

// Clears focus when the focused view is view or lies inside it, without sending OnBlur.
void SimWindow::ForgetFocusWithin(SimViewBase* view) {
  for (SimViewBase* v = focused_; v; v = v->parent_) {
    if (v == view) {
      focused_ = nullptr;
      return;
    }
  }
}

bool SimWindow::DeliverKey(const CefKeyEvent& event) {
  CefRefPtr<SimWindow> keep(this);
  if (destroyed_) return false;
  // Accelerators match only on raw key-down and need the exact modifier set: one with only ctrl
  // set does not fire for Ctrl+Shift. The list is copied because OnAccelerator may change it.
  if (event.type == KEYEVENT_RAWKEYDOWN) {
    const bool shift = (event.modifiers & EVENTFLAG_SHIFT_DOWN) != 0;
    const bool ctrl = (event.modifiers & EVENTFLAG_CONTROL_DOWN) != 0;
    const bool alt = (event.modifiers & EVENTFLAG_ALT_DOWN) != 0;
    for (const ViewsAccelerator& accelerator : std::vector<ViewsAccelerator>(accelerators_)) {
      if (accelerator.key_code == event.windows_key_code && accelerator.shift == shift &&
          accelerator.ctrl == ctrl && accelerator.alt == alt && delegate_ &&
          delegate_->OnAccelerator(this, accelerator.command_id)) {
        return true;
      }
    }
  }
  // Next the focused textfield's delegate may consume the key, and then the window delegate gets
  // it.
  if (focused_) {
    if (CefRefPtr<CefTextfield> field = focused_->AsView()->AsTextfield()) {
      auto* sim_field = static_cast<SimTextfield*>(field.get());
      if (sim_field->textfield_delegate() &&
          sim_field->textfield_delegate()->OnKeyEvent(field, event)) {
        return true;
      }
    }
  }
  return delegate_ && delegate_->OnKeyEvent(this, event);
}

SimOverlayController::SimOverlayController(SimWindow* window, CefRefPtr<CefView> view,
                                           cef_docking_mode_t mode, bool can_activate)
    : window_(window), view_(view), mode_(mode), can_activate_(can_activate) {
  SimViewBase::Of(view_)->visible_ = false;
}

CefRefPtr<CefWindow> SimOverlayController::GetWindow() { return window_; }

// window_ is cleared first so a second call returns at once; keep holds the controller while the
// window drops its reference.
void SimOverlayController::Destroy() {
  if (!window_) return;
  SimWindow* window = window_;
  window_ = nullptr;
  CefRefPtr<SimOverlayController> keep(this);
  window->RemoveOverlay(this);
  SimViewBase::Of(view_)->SetWindowRecursively(nullptr);
}

void SimOverlayController::SetBounds(const CefRect& bounds) {
  // Applies the bounds as given, without docking them to a corner.
  bounds_ = bounds;
  Apply();
}

void SimOverlayController::SetSize(const CefSize& size) {
  bounds_.width = size.width;
  bounds_.height = size.height;
  Place();
}

void SimOverlayController::SizeToPreferredSize() {
  SetSize(SimViewBase::Of(view_)->PreferredSize());
}

void SimOverlayController::SetInsets(const CefInsets& insets) {
  insets_ = insets;
  Place();
}

void SimOverlayController::SetVisible(bool visible) {
  visible_ = visible;
  SimViewBase::Of(view_)->visible_ = visible;
  // The first time a docked overlay with empty bounds is shown, it takes its preferred size.
  if (visible && bounds_.IsEmpty() && mode_ != CEF_DOCKING_MODE_CUSTOM) SizeToPreferredSize();
}

// Docked modes measure from the window's width and height: a width of 800, a right inset of 10 and
// an overlay 200 wide at top-right give x = 590.
void SimOverlayController::Place() {
  if (!window_) return;
  if (mode_ != CEF_DOCKING_MODE_CUSTOM) {
    const CefRect window = window_->GetBounds();
    const bool right = mode_ == CEF_DOCKING_MODE_TOP_RIGHT || mode_ == CEF_DOCKING_MODE_BOTTOM_RIGHT;
    const bool bottom =
        mode_ == CEF_DOCKING_MODE_BOTTOM_LEFT || mode_ == CEF_DOCKING_MODE_BOTTOM_RIGHT;
    bounds_.x = right ? window.width - insets_.right - bounds_.width : insets_.left;
    bounds_.y = bottom ? window.height - insets_.bottom - bounds_.height : insets_.top;
  }
  Apply();
}

void SimOverlayController::Apply() {
  SimViewBase* view = SimViewBase::Of(view_);
  view->SetBoundsFromLayout(bounds_);
}

}  // namespace cef_sim

// OnWindowCreated runs only after the native window exists; on failure the delegate hears nothing
// and null is returned.
CefRefPtr<CefWindow> CefWindow::CreateTopLevelWindow(CefRefPtr<CefWindowDelegate> delegate) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<cef_sim::SimWindow> window = new cef_sim::SimWindow(delegate);
  if (!window->CreateNative()) {
    LOG(ERROR) << "CreateTopLevelWindow: the native window could not be created";
    return nullptr;
  }
  if (delegate) delegate->OnWindowCreated(window.get());
  return window.get();
}
