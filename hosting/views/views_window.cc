/*
 * Hosts one browser in a Views top-level window and answers that window's browser-view, window,
 * button, text-field and menu callbacks. The constructor reads command-line switches once into
 * flags: frame, controls, overlays, toolbar type, menu bar, dialog and picture-in-picture options.
 * Create first builds the browser view with this object as its delegate, then the window. Once the
 * browser view is added to the window, OnWindowChanged builds the toolbar or overlay controls and
 * the optional overlay browser, and tears them down when it is removed. A Delegate decides the
 * placement rules: while those rules forbid it, OnWindowBoundsChanged undoes minimizing and
 * maximizing with a posted task. The delegate is told of creation, activation, closing and
 * destruction.
 */
#include "hosting/views/views_window.h"

#include <algorithm>

#include "client/base_client_handler.h"
#include "client/default_client_handler.h"
#include "hosting/views/views_style.h"
#include "hosting/views/views_window_ids.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/views/cef_layout.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/foreign_message_log.h"
#include "shell/geometry_util.h"

namespace client {

using namespace views_window_ids;  // NOLINT(build/namespaces): the window's own ids

namespace {

// Default size used in three places: to centre a window that has empty initial bounds, to size a
// frameless window, and as a dialog's preferred size.
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
// Gap kept between the overlay browser and each side of the main browser view; applied in
// OnLayoutChanged.
constexpr int kOverlayBrowserInset = 200;
constexpr int kAltKey = 18;     // VK_MENU
constexpr int kReturnKey = 13;  // VK_RETURN

// Uses the same numbering that GetWindowRestorePreferences writes: 1 minimized, 2 maximized, 3
// fullscreen. Any other value, 0 included, gives normal.
cef_show_state_t ToCefShowState(int32_t show_state) {
  switch (show_state) {
    case 1:
      return CEF_SHOW_STATE_MINIMIZED;
    case 2:
      return CEF_SHOW_STATE_MAXIMIZED;
    case 3:
      return CEF_SHOW_STATE_FULLSCREEN;
    default:
      return CEF_SHOW_STATE_NORMAL;
  }
}

}  // namespace

// static
CefRefPtr<ViewsWindow> ViewsWindow::Create(WindowType type, Delegate* delegate,
                                           CefRefPtr<CefClient> client, const CefString& url,
                                           const CefBrowserSettings& settings,
                                           CefRefPtr<CefRequestContext> request_context,
                                           CefRefPtr<CefCommandLine> command_line) {
  CEF_REQUIRE_UI_THREAD();
  // No browser view is passed yet, because the browser view is created below with this object as
  // its delegate and attached afterwards.
  CefRefPtr<ViewsWindow> views_window = new ViewsWindow(type, delegate, nullptr, command_line);

  // The overlay browser's url, settings and request context are kept until OnWindowChanged creates
  // it.
  if (command_line && command_line->HasSwitch("show-overlay-browser")) {
    views_window->with_overlay_browser_ = true;
    views_window->initial_url_ = url.ToString();
    views_window->initial_settings_ = settings;
    views_window->initial_request_context_ = request_context;
  }

  CefRefPtr<CefBrowserView> browser_view = CefBrowserView::CreateBrowserView(
      client, url, settings, nullptr, request_context, views_window);
  const cef_runtime_style_t expected_browser_runtime_style =
      views_window->use_alloy_style_ ? CEF_RUNTIME_STYLE_ALLOY : CEF_RUNTIME_STYLE_CHROME;
  // CHECK stops the process when the created browser's runtime style differs from the one the
  // flags chose.
  CHECK(expected_browser_runtime_style == browser_view->GetRuntimeStyle());

  views_window->SetBrowserView(browser_view);

  // Passing this object as the window delegate routes the window's callbacks, OnWindowCreated
  // among them, here.
  CefRefPtr<CefWindow> window = CefWindow::CreateTopLevelWindow(views_window);
  const cef_runtime_style_t expected_window_runtime_style =
      views_window->use_alloy_style_window_ ? CEF_RUNTIME_STYLE_ALLOY : CEF_RUNTIME_STYLE_CHROME;
  CHECK(expected_window_runtime_style == window->GetRuntimeStyle());
  return views_window;
}

ViewsWindow::ViewsWindow(WindowType type, Delegate* delegate,
                         CefRefPtr<CefBrowserView> browser_view,
                         CefRefPtr<CefCommandLine> command_line)
    : type_(type), delegate_(delegate), command_line_(command_line) {
  DCHECK(delegate_);
  // Read before the switches below, because the window style and toolbar type depend on it.
  use_alloy_style_ = delegate_->UseAlloyStyle();
  if (browser_view) SetBrowserView(browser_view);

  auto has_switch = [this](const char* name) {
    return command_line_ && command_line_->HasSwitch(name);
  };
  // An alloy window needs an alloy browser; use-chrome-style-window turns it off even then.
  use_alloy_style_window_ = use_alloy_style_ && !has_switch("use-chrome-style-window");

  with_controls_ = type_ == TYPE_NORMAL && delegate_->WithControls();
  frameless_ = has_switch("hide-frame");
  // Overlay controls only appear on a normal, frameless window that has no regular controls. For
  // example, hide-frame alone on a normal window without WithControls gives overlay controls.
  with_overlay_controls_ =
      type_ == TYPE_NORMAL && frameless_ && !with_controls_ && !has_switch("hide-overlays");
  // A frameless window keeps the standard buttons only with show-window-buttons. Otherwise, and
  // only with overlay controls, the window buttons are drawn on the overlay.
  with_standard_buttons_ = !frameless_ || has_switch("show-window-buttons");
  accepts_first_mouse_ = has_switch("accepts-first-mouse");

  const std::string toolbar_type =
      command_line_ ? command_line_->GetSwitchValue("show-chrome-toolbar").ToString() : "";
  // Alloy style, "none", or no controls of either kind give no engine toolbar. Overlay controls or
  // "location" give only the location bar, and regular controls with no switch give the full
  // toolbar.
  if (use_alloy_style_ || toolbar_type == "none" || (!with_controls_ && !with_overlay_controls_)) {
    chrome_toolbar_type_ = CEF_CTT_NONE;
  } else if (toolbar_type == "location" || with_overlay_controls_) {
    chrome_toolbar_type_ = CEF_CTT_LOCATION;
  } else {
    chrome_toolbar_type_ = CEF_CTT_NORMAL;
  }

  use_bottom_controls_ = has_switch("use-bottom-controls");
  // The menu bar's ids start at kTopMenuFirstId, and OnFocus uses HasMenuId to tell them apart.
  if (!has_switch("hide-top-menu"))
    menu_bar_ = new ViewsMenuBar(this, kTopMenuFirstId, use_bottom_controls_);

  use_window_modal_dialog_ = has_switch("use-window-modal-dialog");
  hide_pip_frame_ = has_switch("hide-pip-frame");
  move_pip_enabled_ = has_switch("move-pip-enabled");
  pip_no_user_activation_ = has_switch("pip-no-user-activation-enabled");
}

void ViewsWindow::SetBrowserView(CefRefPtr<CefBrowserView> browser_view) {
  browser_view_ = browser_view;
  // This id lets a dialog's Show find its parent's browser view, and lets OnWindowChanged and
  // OnLayoutChanged ignore other views.
  browser_view_->SetID(kBrowserViewId);
}

void ViewsWindow::Show() {
  CEF_REQUIRE_UI_THREAD();
  if (!window_) return;
  // A browser-modal dialog is attached to the parent window's browser view; CHECK stops the
  // process when the parent has none.
  if (type_ == TYPE_DIALOG && !use_window_modal_dialog_) {
    CefRefPtr<CefWindow> parent = delegate_->GetParentWindow();
    CefRefPtr<CefView> parent_view = parent ? parent->GetViewForID(kBrowserViewId) : nullptr;
    CefRefPtr<CefBrowserView> browser_view = parent_view ? parent_view->AsBrowserView() : nullptr;
    CHECK(browser_view);
    window_->ShowAsBrowserModalDialog(browser_view);
  } else {
    window_->Show();
  }
  CefRefPtr<CefBrowser> browser = browser_view_ ? browser_view_->GetBrowser() : nullptr;
  if (browser) {
    CefRefPtr<BaseClientHandler> handler = BaseClientHandler::GetForBrowser(browser);
    // Focus moves to the browser only when its client handler asks for activation.
    if (handler && handler->ShouldActivate()) FocusBrowser();
  }
}

void ViewsWindow::FocusBrowser() {
  // A minimized window is not given focus. The overlay browser takes focus before the main browser
  // view when it can.
  if (!window_ || window_->IsMinimized()) return;
  if (overlay_browser_ && overlay_browser_->FocusBrowserView()) return;
  if (browser_view_) browser_view_->RequestFocus();
}

void ViewsWindow::Hide() {
  CEF_REQUIRE_UI_THREAD();
  if (window_) window_->Hide();
}

void ViewsWindow::Minimize() {
  CEF_REQUIRE_UI_THREAD();
  if (window_) window_->Minimize();
}

void ViewsWindow::Maximize() {
  CEF_REQUIRE_UI_THREAD();
  if (window_) window_->Maximize();
}

void ViewsWindow::SetBounds(const CefRect& bounds) {
  CEF_REQUIRE_UI_THREAD();
  if (!window_) return;
  CefRect window_bounds = bounds;
  if (CefRefPtr<CefDisplay> display = window_->GetDisplay())
    ClampWindowBounds(display->GetWorkArea(), window_bounds);
  window_->SetBounds(window_bounds);
}

void ViewsWindow::SetBrowserSize(const CefSize& size, bool has_position,
                                 const CefPoint& position) {
  CEF_REQUIRE_UI_THREAD();
  if (browser_view_) browser_view_->SetSize(size);
  if (window_) {
    // After the browser view is resized, the window is sized to its preferred size so that it fits
    // the view.
    window_->SizeToPreferredSize();
    if (has_position) window_->SetPosition(position);
  }
}

void ViewsWindow::Close(bool force) {
  CEF_REQUIRE_UI_THREAD();
  if (!browser_view_) return;
  // Closing goes through the browser; with force false the page can still object.
  if (CefRefPtr<CefBrowser> browser = browser_view_->GetBrowser())
    browser->GetHost()->CloseBrowser(force);
}

void ViewsWindow::CloseWindow() {
  CEF_REQUIRE_UI_THREAD();
  // The IsClosed check keeps a window that is already closing from being closed twice.
  if (window_ && !window_->IsClosed()) window_->Close();
}

void ViewsWindow::SetAddress(const std::string& url) {
  CEF_REQUIRE_UI_THREAD();
  if (!window_ || !location_bar_) return;
  if (CefRefPtr<CefTextfield> field = location_bar_->AsTextfield()) field->SetText(url);
}

void ViewsWindow::SetTitle(const std::string& title) {
  CEF_REQUIRE_UI_THREAD();
  if (window_) window_->SetTitle(title);
}

void ViewsWindow::SetFavicon(CefRefPtr<CefImage> image) {
  CEF_REQUIRE_UI_THREAD();
  if (window_) window_->SetWindowIcon(image);
}

void ViewsWindow::SetFullscreen(bool fullscreen) {
  CEF_REQUIRE_UI_THREAD();
  // Fullscreen is only switched here in alloy style.
  if (window_ && use_alloy_style_) window_->SetFullscreen(fullscreen);
}

void ViewsWindow::SetAlwaysOnTop(bool on_top) {
  CEF_REQUIRE_UI_THREAD();
  if (window_) window_->SetAlwaysOnTop(on_top);
}

void ViewsWindow::SetLoadingState(bool is_loading, bool can_go_back, bool can_go_forward) {
  CEF_REQUIRE_UI_THREAD();
  is_loading_ = is_loading;
  can_go_back_ = can_go_back;
  can_go_forward_ = can_go_forward;
  // The state is always recorded. Button updates are skipped when the engine's full toolbar is
  // shown.
  if (!window_ || chrome_toolbar_type_ == CEF_CTT_NORMAL) return;
  if (with_controls_ && toolbar_) UpdateToolbarButtonState();
}

void ViewsWindow::SetDraggableRegions(const std::vector<CefDraggableRegion>& regions) {
  CEF_REQUIRE_UI_THREAD();
  if (!window_ || !browser_view_) return;
  // Kept so UpdateDraggableRegions can replay the page's last regions after overlays move.
  last_regions_ = regions;
  std::vector<CefDraggableRegion> window_regions;
  for (const CefDraggableRegion& region : regions) {
    CefPoint origin{region.bounds.x, region.bounds.y};
    // Only the origin is converted from browser-view to window coordinates; the size is kept. For
    // example, a region at (10, 5) in a view that starts 40 below the window top becomes (10, 45).
    browser_view_->ConvertPointToWindow(origin);
    CefDraggableRegion window_region = region;
    window_region.bounds.x = origin.x;
    window_region.bounds.y = origin.y;
    window_regions.push_back(window_region);
  }
  // The overlays append their own non-draggable regions after the page's regions.
  if (overlay_controls_) overlay_controls_->UpdateDraggableRegions(window_regions);
  if (overlay_browser_) overlay_browser_->UpdateDraggableRegions(window_regions);
  window_->SetDraggableRegions(window_regions);
}

HWND ViewsWindow::GetWindowHandle() const { return window_ ? window_->GetWindowHandle() : nullptr; }

void ViewsWindow::UpdateDraggableRegions() { SetDraggableRegions(last_regions_); }

void ViewsWindow::OnPopoutWindowCreated(HWND window) {
  CEF_REQUIRE_UI_THREAD();
  delegate_->OnPopoutWindowCreated(window);
}

void ViewsWindow::OnPopoutWindowDestroyed(HWND window) {
  CEF_REQUIRE_UI_THREAD();
  delegate_->OnPopoutWindowDestroyed(window);
}

void ViewsWindow::TakeFocus(bool /*next*/) {
  CEF_REQUIRE_UI_THREAD();
  if (!window_) return;
  // Focus goes to the engine toolbar when it is shown in full; otherwise it goes to the location
  // bar. The direction argument is ignored.
  CefRefPtr<CefView> view = chrome_toolbar_type_ == CEF_CTT_NORMAL ? toolbar_ : location_bar_;
  if (view) view->RequestFocus();
}

bool ViewsWindow::OnSetFocus(cef_focus_source_t source) {
  CEF_REQUIRE_UI_THREAD();
  // The system gives focus on its own; navigation and the page ask through here.
  if (source == FOCUS_SOURCE_SYSTEM) return false;
  FocusBrowser();
  return true;
}

void ViewsWindow::OnBeforeContextMenu(CefRefPtr<CefMenuModel> model) {
  CEF_REQUIRE_UI_THREAD();
  ViewsStyle::ApplyTo(model);
}

// static
bool ViewsWindow::SupportsWindowRestore(WindowType type) { return type == TYPE_NORMAL; }

bool ViewsWindow::SupportsWindowRestore() const { return SupportsWindowRestore(type_); }

bool ViewsWindow::GetWindowRestorePreferences(int32_t& show_state,
                                              std::optional<CefRect>& bounds) {
  CEF_REQUIRE_UI_THREAD();
  if (!window_) return false;
  // Uses the same codes as ToCefShowState.
  show_state = 0;
  // Full screen is asked before maximized: a full-screen window may be maximized as well.
  if (window_->IsMinimized()) {
    show_state = 1;
  } else if (window_->IsFullscreen()) {
    show_state = 3;
  } else if (window_->IsMaximized()) {
    show_state = 2;
  }
  if (show_state == 0) {
    // Screen bounds are reported only in the normal state. Otherwise the bounds last seen in the
    // normal state are used, so a restore gets the un-maximized placement.
    bounds = window_->GetBoundsInScreen();
  } else {
    bounds = last_visible_bounds_;
  }
  return true;
}

CefRefPtr<CefBrowserViewDelegate> ViewsWindow::GetDelegateForPopupBrowserView(
    CefRefPtr<CefBrowserView> /*browser_view*/, const CefBrowserSettings& /*settings*/,
    CefRefPtr<CefClient> client, bool is_devtools) {
  CEF_REQUIRE_UI_THREAD();
  // When the delegate has none for this client, nullptr is returned and no ViewsWindow handles the
  // popup.
  Delegate* popup_delegate = delegate_->GetDelegateForPopup(client);
  if (!popup_delegate) return nullptr;
  // The popup shares the command line, so it reads the same switches.
  return new ViewsWindow(is_devtools ? TYPE_DEVTOOLS : TYPE_NORMAL, popup_delegate, nullptr,
                         command_line_);
}

bool ViewsWindow::OnPopupBrowserViewCreated(CefRefPtr<CefBrowserView> /*browser_view*/,
                                            CefRefPtr<CefBrowserView> popup_browser_view,
                                            bool /*is_devtools*/) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefViewDelegate> delegate =
      popup_browser_view ? popup_browser_view->GetDelegate() : nullptr;
  // Only popups whose delegate came from GetDelegateForPopupBrowserView get a window here; any
  // other popup returns false.
  auto* popup_window = dynamic_cast<ViewsWindow*>(delegate.get());
  if (!popup_window) return false;
  popup_window->SetBrowserView(popup_browser_view);
  CefWindow::CreateTopLevelWindow(popup_window);
  return true;
}

cef_chrome_toolbar_type_t ViewsWindow::GetChromeToolbarType(
    CefRefPtr<CefBrowserView> /*browser_view*/) {
  return chrome_toolbar_type_;
}

bool ViewsWindow::UseFramelessWindowForPictureInPicture(
    CefRefPtr<CefBrowserView> /*browser_view*/) {
  return hide_pip_frame_;
}

bool ViewsWindow::AllowMoveForPictureInPicture(CefRefPtr<CefBrowserView> /*browser_view*/) {
  return move_pip_enabled_;
}

bool ViewsWindow::AllowPictureInPictureWithoutUserActivation(
    CefRefPtr<CefBrowserView> /*browser_view*/) {
  return pip_no_user_activation_;
}

cef_runtime_style_t ViewsWindow::GetBrowserRuntimeStyle() {
  // When not alloy, DEFAULT is requested. Create then CHECKs that this resolved to the chrome
  // style.
  return use_alloy_style_ ? CEF_RUNTIME_STYLE_ALLOY : CEF_RUNTIME_STYLE_DEFAULT;
}

void ViewsWindow::OnButtonPressed(CefRefPtr<CefButton> button) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefBrowser> browser = browser_view_ ? browser_view_->GetBrowser() : nullptr;
  if (!browser) return;
  // These ids belong to the label buttons that AddControls creates; any other id is ignored.
  switch (button->GetID()) {
    case kBackButtonId:
      browser->GoBack();
      break;
    case kForwardButtonId:
      browser->GoForward();
      break;
    case kStopButtonId:
      browser->StopLoad();
      break;
    case kReloadButtonId:
      browser->Reload();
      break;
    default:
      break;
  }
}
bool ViewsWindow::OnKeyEvent(CefRefPtr<CefTextfield> textfield, const CefKeyEvent& event) {
  CEF_REQUIRE_UI_THREAD();
  if (!window_ || !browser_view_) return false;
  // Only an Enter key-down is handled. Enter is consumed even when the text is empty or no browser
  // exists.
  if (event.type != KEYEVENT_RAWKEYDOWN || event.windows_key_code != kReturnKey) return false;
  CefRefPtr<CefBrowser> browser = browser_view_->GetBrowser();
  const CefString text = textfield->GetText();
  if (browser && !text.empty()) browser->GetMainFrame()->LoadURL(text);
  return true;
}

void ViewsWindow::OnWindowCreated(CefRefPtr<CefWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  // OnWindowCreated must run once, after SetBrowserView.
  DCHECK(browser_view_);
  DCHECK(!window_);
  window_ = window;
  // This id lets GetPreferredSize and GetMinimumSize recognise the window itself.
  window_->SetID(kWindowId);
  ViewsStyle::ApplyTo(window_);
  // Asks the views to restyle with the colours just applied.
  window_->ThemeChanged();

  if (type_ == TYPE_NORMAL || type_ == TYPE_DEVTOOLS) {
    const CefRect bounds = delegate_->GetInitialBounds();
    // Empty bounds centre the window at 800 by 600. Only normal windows remember usable bounds as
    // the last visible ones.
    if (bounds.width < 1 || bounds.height < 1) {
      window_->CenterWindow(CefSize{kDefaultWidth, kDefaultHeight});
    } else if (type_ == TYPE_NORMAL) {
      last_visible_bounds_ = bounds;
    }
  }
  // Told once the window has its first placement: the owner's lockdown places it over the screen
  // in single-window mode, and centring it afterwards would undo that.
  delegate_->OnViewsWindowCreated(this);

  // Both kinds of controls include a menu button, which needs the menu model.
  if (with_controls_ || with_overlay_controls_) CreateMenuModel();

  if (with_controls_) {
    CefBoxLayoutSettings settings;
    settings.horizontal = 0;
    settings.between_child_spacing = 2;
    settings.cross_axis_alignment = CEF_AXIS_ALIGNMENT_STRETCH;
    // Vertical layout in which the browser view takes all space that the toolbar and menu panel
    // leave.
    CefRefPtr<CefBoxLayout> layout = window_->SetToBoxLayout(settings);
    window_->AddChildView(browser_view_);
    layout->SetFlexForView(browser_view_, 1);
    // Alt+X (shift off, ctrl off, alt on) with high priority, handled as exit in OnAccelerator.
    window_->SetAccelerator(kExitCommand, 'X', false, false, true, true);
    // Show state 3 is fullscreen, so the toolbar starts hidden.
    if (delegate_->GetInitialShowState() == 3) ShowTopControls(false);
  } else {
    window_->AddChildView(browser_view_);
    // Without controls the minimum is fixed; with controls, AddControls computes it from the
    // toolbar.
    minimum_window_size_ = CefSize{100, 100};
  }

  // Shown at once unless the delegate asks for the window to start hidden.
  if (!delegate_->InitiallyHidden()) Show();
}

void ViewsWindow::OnWindowClosing(CefRefPtr<CefWindow> /*window*/) {
  CEF_REQUIRE_UI_THREAD();
  delegate_->OnViewsWindowClosing(this);
}

void ViewsWindow::OnWindowDestroyed(CefRefPtr<CefWindow> /*window*/) {
  CEF_REQUIRE_UI_THREAD();
  // The delegate is told before this object's references are released.
  delegate_->OnViewsWindowDestroyed(this);
  browser_view_ = nullptr;
  button_menu_model_ = nullptr;
  // Reset is called before the menu bar is released.
  if (menu_bar_) {
    menu_bar_->Reset();
    menu_bar_ = nullptr;
  }
  menu_button_ = nullptr;
  window_ = nullptr;
}

void ViewsWindow::OnWindowActivationChanged(CefRefPtr<CefWindow> /*window*/, bool active) {
  if (active) delegate_->OnViewsWindowActivated(this);
}

void ViewsWindow::OnWindowBoundsChanged(CefRefPtr<CefWindow> window, const CefRect& new_bounds) {
  CEF_REQUIRE_UI_THREAD();
  // However the window was minimised or maximised (its own buttons, the system menu, another
  // program's system command: the engine's window procedure takes them all), its bounds change.
  const bool minimized = window->IsMinimized();
  const bool maximized = window->IsMaximized();
  // A minimize or maximize that the delegate's rules forbid is undone later by a posted task.
  if (minimized || maximized) RestoreIfItMayNotStay(window);
  // Minimized, maximized and fullscreen bounds are not normal bounds, so they are neither enforced
  // nor remembered.
  if (minimized || maximized || window->IsFullscreen()) return;
  // Moved or sized otherwise (another program's SetWindowPos, the engine's own move and size
  // loop): in single-window mode it goes back over the screen.
  if (delegate_->KeepsCoveringScreen()) delegate_->RestoreCoveringForm();
  // Only normal windows remember their last normal bounds for restore preferences.
  if (type_ == TYPE_NORMAL) last_visible_bounds_ = new_bounds;
}

// Minimizing is refused when the delegate allows no placement change. Maximizing is refused while
// the window must keep covering the screen.
bool ViewsWindow::MayNotStay(CefRefPtr<CefWindow> window) {
  if (window->IsMinimized()) return !delegate_->CanChangePlacement();
  return window->IsMaximized() && delegate_->KeepsCoveringScreen();
}

void ViewsWindow::RestoreIfItMayNotStay(CefRefPtr<CefWindow> window) {
  if (!MayNotStay(window)) return;
  // Another program's system commands can come as often as it likes: bounded lines.
  static ForeignMessageLog* const log = new ForeignMessageLog(
      "ViewsWindow: minimised or maximised where it may not stay so; restoring");
  // Counts this occurrence in the bounded log.
  log->Ignored();
  // Restored once the call that changed it is over, not inside it: back to the place and size it
  // had before.
  CefPostTask(TID_UI, base::BindOnce(
                          [](CefRefPtr<ViewsWindow> self) {
                            // The delegate lives as long as the window does.
                            if (self->window_ && self->MayNotStay(self->window_))
                              self->window_->Restore();
                          },
                          CefRefPtr<ViewsWindow>(this)));
}

void ViewsWindow::OnWindowFullscreenTransition(CefRefPtr<CefWindow> window,
                                               bool /*is_completed*/) {
  // The top controls are hidden while the window is fullscreen and shown again when it leaves.
  if (with_controls_) ShowTopControls(!window->IsFullscreen());
  if (use_alloy_style_ && !window->IsFullscreen() && browser_view_) {
    // The page may still think it is full screen.
    CefRefPtr<CefBrowser> browser = browser_view_->GetBrowser();
    if (browser && browser->GetHost()->IsFullscreen()) browser->GetHost()->ExitFullscreen(false);
  }
}

CefRefPtr<CefWindow> ViewsWindow::GetParentWindow(CefRefPtr<CefWindow> /*window*/,
                                                  bool* /*is_menu*/,
                                                  bool* /*can_activate_menu*/) {
  return delegate_->GetParentWindow();
}

bool ViewsWindow::IsWindowModalDialog(CefRefPtr<CefWindow> /*window*/) {
  return use_window_modal_dialog_;
}

CefRect ViewsWindow::GetInitialBounds(CefRefPtr<CefWindow> /*window*/) {
  const CefRect bounds = delegate_->GetInitialBounds();
  // Only empty bounds are replaced, and only for frameless windows; any other window gets the
  // delegate's bounds unchanged.
  if (frameless_ && (bounds.width <= 0 || bounds.height <= 0)) {
    // A frameless window cannot be placed by the user: give it a size of its own.
    return CefRect(0, 0, kDefaultWidth, kDefaultHeight);
  }
  return bounds;
}

cef_show_state_t ViewsWindow::GetInitialShowState(CefRefPtr<CefWindow> /*window*/) {
  return ToCefShowState(delegate_->GetInitialShowState());
}

bool ViewsWindow::IsFrameless(CefRefPtr<CefWindow> /*window*/) { return frameless_; }

bool ViewsWindow::WithStandardWindowButtons(CefRefPtr<CefWindow> /*window*/) {
  return with_standard_buttons_;
}

bool ViewsWindow::GetTitlebarHeight(CefRefPtr<CefWindow> /*window*/, float* /*titlebar_height*/) {
  // Returning false leaves the title bar height to the default.
  return false;
}

cef_state_t ViewsWindow::AcceptsFirstMouse(CefRefPtr<CefWindow> /*window*/) {
  return accepts_first_mouse_ ? STATE_ENABLED : STATE_DEFAULT;
}

// A dialog keeps its size; in single-window mode no window leaves the screen it covers.
bool ViewsWindow::CanResize(CefRefPtr<CefWindow> /*window*/) {
  CEF_REQUIRE_UI_THREAD();
  // All three placement checks, here and in CanMaximize and CanMinimize, give the same answer.
  return type_ != TYPE_DIALOG && delegate_->CanChangePlacement();
}

bool ViewsWindow::CanMaximize(CefRefPtr<CefWindow> /*window*/) {
  CEF_REQUIRE_UI_THREAD();
  return type_ != TYPE_DIALOG && delegate_->CanChangePlacement();
}

bool ViewsWindow::CanMinimize(CefRefPtr<CefWindow> /*window*/) {
  CEF_REQUIRE_UI_THREAD();
  return type_ != TYPE_DIALOG && delegate_->CanChangePlacement();
}

bool ViewsWindow::CanClose(CefRefPtr<CefWindow> /*window*/) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefBrowser> browser = browser_view_ ? browser_view_->GetBrowser() : nullptr;
  // The window waits for the browser to agree; it closes when the browser has.
  if (browser) return browser->GetHost()->TryCloseBrowser();
  return true;
}

bool ViewsWindow::OnAccelerator(CefRefPtr<CefWindow> window, int command_id) {
  CEF_REQUIRE_UI_THREAD();
  // The exit accelerator set in OnWindowCreated. Any other command goes to the overlay browser, if
  // there is one.
  if (command_id == kExitCommand) {
    delegate_->OnExit();
    return true;
  }
  if (overlay_browser_) return overlay_browser_->OnAccelerator(window, command_id);
  return false;
}

bool ViewsWindow::OnKeyEvent(CefRefPtr<CefWindow> /*window*/, const CefKeyEvent& event) {
  CEF_REQUIRE_UI_THREAD();
  // Menu keyboard handling applies only to windows with regular controls.
  if (!window_ || !with_controls_) return false;
  if (event.type == KEYEVENT_RAWKEYDOWN && event.windows_key_code == kAltKey) {
    // Alt moves the focus between the menus and the view that had it.
    const bool menus_had_focus = menu_has_focus_;
    // Toggles whether the menus can take focus.
    SetMenuFocusable(!menu_has_focus_);
    // When leaving the menus, focus returns to the last view that OnFocus recorded, if one was
    // recorded.
    if (menus_had_focus && last_focused_view_ != 0) {
      if (CefRefPtr<CefView> view = window_->GetViewForID(last_focused_view_))
        view->RequestFocus();
    }
    return true;
  }
  // While the menus have focus, they get every other key.
  if (menu_has_focus_ && menu_bar_) return menu_bar_->OnKeyEvent(event);
  return false;
}

void ViewsWindow::OnThemeColorsChanged(CefRefPtr<CefWindow> window, bool /*chrome_theme*/) {
  ViewsStyle::ApplyTo(window);
}

cef_runtime_style_t ViewsWindow::GetWindowRuntimeStyle() {
  return use_alloy_style_window_ ? CEF_RUNTIME_STYLE_ALLOY : CEF_RUNTIME_STYLE_DEFAULT;
}

CefSize ViewsWindow::GetPreferredSize(CefRefPtr<CefView> view) {
  CEF_REQUIRE_UI_THREAD();
  // Dialogs prefer 800 by 600. An empty size leaves the preferred size to the layout.
  if (view->GetID() == kWindowId && type_ == TYPE_DIALOG)
    return CefSize{kDefaultWidth, kDefaultHeight};
  return CefSize();
}

CefSize ViewsWindow::GetMinimumSize(CefRefPtr<CefView> view) {
  CEF_REQUIRE_UI_THREAD();
  // This is 100 by 100 without controls and the size computed by AddControls with them; other
  // views get an empty size.
  if (view->GetID() == kWindowId) return minimum_window_size_;
  return CefSize();
}

void ViewsWindow::OnWindowChanged(CefRefPtr<CefView> view, bool added) {
  CEF_REQUIRE_UI_THREAD();
  // Only the browser view joining or leaving the window matters. It joins during OnWindowCreated's
  // AddChildView.
  if (view->GetID() != kBrowserViewId) return;
  if (added) {
    if (with_controls_) AddControls();
    if (with_overlay_controls_) {
      // The overlay draws window buttons only when the standard buttons are hidden.
      overlay_controls_ = new ViewsOverlayControls(!with_standard_buttons_, use_bottom_controls_);
      // CreateMenuButton also stores menu_button_, and EnsureLocationBar stores location_bar_.
      overlay_controls_->Initialize(window_, CreateMenuButton(), EnsureLocationBar(),
                                    chrome_toolbar_type_ != CEF_CTT_NONE);
    }
    if (with_overlay_browser_) {
      overlay_browser_ = new ViewsOverlayBrowser(this);
      overlay_browser_->Initialize(window_, new DefaultClientHandler(true), initial_url_,
                                   initial_settings_, initial_request_context_);
      // The request context is released once used.
      initial_request_context_ = nullptr;
    }
  } else {
    // The overlay controls, or the toolbar, are torn down together with the location bar reference
    // they used.
    if (overlay_controls_) {
      overlay_controls_->Destroy();
      overlay_controls_ = nullptr;
      location_bar_ = nullptr;
    } else if (toolbar_) {
      toolbar_ = nullptr;
      location_bar_ = nullptr;
    }
    if (overlay_browser_) {
      overlay_browser_->Destroy();
      overlay_browser_ = nullptr;
    }
  }
}

void ViewsWindow::OnLayoutChanged(CefRefPtr<CefView> view, const CefRect& /*new_bounds*/) {
  if (view->GetID() != kBrowserViewId) return;
  // Runs on every layout of the browser view, so the overlays follow the window's size.
  if (overlay_controls_) overlay_controls_->UpdateControls();
  if (overlay_browser_) {
    overlay_browser_->UpdateBounds(CefInsets(kOverlayBrowserInset, kOverlayBrowserInset,
                                             kOverlayBrowserInset, kOverlayBrowserInset));
  }
}

void ViewsWindow::OnFocus(CefRefPtr<CefView> view) {
  CEF_REQUIRE_UI_THREAD();
  const int view_id = view->GetID();
  // Menu views are never recorded, so Alt can return focus to the view used before the menus.
  const bool is_menu = menu_bar_ && menu_bar_->HasMenuId(view_id);
  if (view_id != last_focused_view_ && !is_menu) last_focused_view_ = view_id;
  if (menu_has_focus_) {
    // Without a menu bar, the menu button is the only menu view; focus anywhere else leaves the
    // menus.
    const bool leaves_menus = menu_bar_ ? !is_menu : view_id != kMenuButtonId;
    if (leaves_menus) SetMenuFocusable(false);
  }
}

void ViewsWindow::OnThemeChanged(CefRefPtr<CefView> view) { ViewsStyle::ApplyTo(view); }

CefRefPtr<CefView> ViewsWindow::EnsureLocationBar() {
  // The engine's location toolbar replaces any earlier bar. Otherwise an existing bar is reused,
  // or a text field with this object as its delegate is created for OnKeyEvent.
  if (chrome_toolbar_type_ == CEF_CTT_LOCATION && browser_view_)
    location_bar_ = browser_view_->GetChromeToolbar();
  if (!location_bar_) {
    CefRefPtr<CefTextfield> field = CefTextfield::CreateTextfield(this);
    field->SetID(kUrlBarId);
    location_bar_ = field;
  }
  return location_bar_;
}

CefRefPtr<CefMenuButton> ViewsWindow::CreateMenuButton() {
  // The button has no label and shows the cached menu icon when the delegate has an image cache.
  menu_button_ = CefMenuButton::CreateMenuButton(this, CefString());
  menu_button_->SetID(kMenuButtonId);
  if (CefRefPtr<ImageCache> cache = delegate_->GetImageCache())
    menu_button_->SetImage(CEF_BUTTON_STATE_NORMAL, cache->GetCachedImage("menu_icon"));
  menu_button_->SetInkDropEnabled(true);
  // A zero minimum lets the overlay size the button to its image.
  menu_button_->SetMinimumSize(CefSize{0, 0});
  return menu_button_;
}

void ViewsWindow::AddControls() {
  CefRefPtr<CefPanel> menu_panel = menu_bar_ ? menu_bar_->GetMenuPanel() : nullptr;

  // The engine's full toolbar is used as is; the button row is only built when it is absent.
  if (chrome_toolbar_type_ == CEF_CTT_NORMAL && browser_view_)
    toolbar_ = browser_view_->GetChromeToolbar();

  std::vector<CefRefPtr<CefLabelButton>> buttons;
  if (!toolbar_) {
    for (const auto& [label, id] : {std::pair<const char*, int>{"Back", kBackButtonId},
                                    {"Forward", kForwardButtonId},
                                    {"Reload", kReloadButtonId},
                                    {"Stop", kStopButtonId}}) {
      CefRefPtr<CefLabelButton> button = CefLabelButton::CreateLabelButton(this, label);
      button->SetID(id);
      button->SetInkDropEnabled(true);
      // The buttons start disabled until UpdateToolbarButtonState runs at the end of AddControls.
      button->SetEnabled(false);
      button->SetFocusable(false);
      buttons.push_back(button);
    }
    CefRefPtr<CefView> location_bar = EnsureLocationBar();
    CefRefPtr<CefMenuButton> menu_button = CreateMenuButton();

    CefRefPtr<CefPanel> panel = CefPanel::CreatePanel(this);
    CefBoxLayoutSettings settings;
    settings.horizontal = 1;
    settings.cross_axis_alignment = CEF_AXIS_ALIGNMENT_STRETCH;
    CefRefPtr<CefBoxLayout> layout = panel->SetToBoxLayout(settings);
    for (const CefRefPtr<CefLabelButton>& button : buttons) panel->AddChildView(button);
    panel->AddChildView(location_bar);
    panel->AddChildView(menu_button);
    // The location bar takes all width that the buttons leave.
    layout->SetFlexForView(location_bar, 1);
    toolbar_ = panel;
  }

  // Bottom controls go after the browser view, toolbar first. Top controls go before it, with the
  // menu panel above the toolbar.
  if (use_bottom_controls_) {
    window_->AddChildView(toolbar_);
    if (menu_panel) window_->AddChildView(menu_panel);
  } else {
    if (menu_panel) window_->AddChildViewAt(menu_panel, 0);
    window_->AddChildViewAt(toolbar_, menu_panel ? 1 : 0);
  }
  // Laid out so that preferred sizes and bounds below are real.
  window_->Layout();

  // The fixed minimum width used when the engine's toolbar replaces the buttons.
  int min_width = 200;
  if (!buttons.empty()) {
    // Every button as large as the largest one.
    CefSize size;
    for (const CefRefPtr<CefLabelButton>& button : buttons) {
      const CefSize preferred = button->GetPreferredSize();
      size.width = std::max(size.width, preferred.width);
      size.height = std::max(size.height, preferred.height);
    }
    for (const CefRefPtr<CefLabelButton>& button : buttons) {
      button->SetMinimumSize(size);
      button->InvalidateLayout();
    }
    window_->Layout();
    // For example, four buttons 60 wide and a menu button 30 wide give 4 × 60 + 30 + 100 = 370.
    min_width = static_cast<int>(buttons.size()) * buttons.front()->GetBounds().width +
                (menu_button_ ? menu_button_->GetBounds().width : 0) + 100;
  }
  // Leaves 100 for the browser besides the toolbar and menu panel heights.
  int min_height = toolbar_->GetBounds().height + 100;
  if (menu_panel) min_height += menu_panel->GetBounds().height;
  minimum_window_size_ = CefSize{min_width, min_height};

  UpdateToolbarButtonState();
}

void ViewsWindow::EnableView(int id, bool enable) {
  if (!window_) return;
  if (CefRefPtr<CefView> view = window_->GetViewForID(id)) view->SetEnabled(enable);
}

void ViewsWindow::ShowTopControls(bool show) {
  if (!window_ || !with_controls_ || !toolbar_) return;
  if (toolbar_->IsVisible() != show) {
    toolbar_->SetVisible(show);
    // Invalidated so the freed height goes to the browser view.
    toolbar_->InvalidateLayout();
  }
}

void ViewsWindow::UpdateToolbarButtonState() {
  // Back and Forward follow the navigation state. Reload and Stop swap with loading. EnableView
  // does nothing for ids the window lacks, as with the engine toolbar.
  EnableView(kBackButtonId, can_go_back_);
  EnableView(kForwardButtonId, can_go_forward_);
  EnableView(kReloadButtonId, !is_loading_);
  EnableView(kStopButtonId, is_loading_);
}

}  // namespace client
