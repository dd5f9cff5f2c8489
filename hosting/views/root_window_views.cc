/*
 * Runs one top-level browser window built from the Views framework and relays the browser's
 * notifications to it. Init or InitAsPopup prepares the configuration and client handler;
 * InitOnUIThread then picks the first bounds, loads the icons and asks ViewsWindow to make the
 * window, which reports back through OnViewsWindowCreated. Most calls from the browser side may
 * come on any thread: PostToUIThreadIfNeeded moves them to the UI thread, and they do nothing
 * while `window_` is null. Teardown is tracked on the main loop with two flags, one for the window
 * and one for the browser. NotifyDestroyedIfDone tells the delegate only after both are set.
 */
#include "hosting/views/root_window_views.h"

#include <algorithm>
#include <utility>

#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/main_message_loop.h"
#include "shell/shell_delegate.h"
#include "shell/window_restore_prefs.h"

namespace client {

namespace {

// Does nothing when there is no shell delegate or the handle is null, so callers may pass a handle
// read before the window exists.
void LockDown(HWND window) {
  ShellDelegate* delegate = GetShellDelegate();
  if (delegate && window) delegate->LockDownRootWindow(window);
}

// Names of images loaded at 1x and 2x scale; kWindowIcon also serves as the favicon while a page
// loads.
constexpr char kMenuIcon[] = "menu_icon";
constexpr char kWindowIcon[] = "window_icon";

}  // namespace

RootWindowViews::RootWindowViews(bool use_alloy_style) : RootWindow(use_alloy_style) {}

RootWindowViews::~RootWindowViews() {
  // Its handler may outlive it, with a notice for it still queued: that finds no delegate.
  if (client_handler_) client_handler_->DetachDelegate();
}

// Returns false when already on the UI thread, so the caller goes on in place; returns true after
// posting, and the caller must then return. The outer binding holds a reference to this window
// until the task has run, which the callers' base::Unretained inner bindings rely on.
bool RootWindowViews::PostToUIThreadIfNeeded(base::OnceClosure task) {
  if (CefCurrentlyOn(TID_UI)) return false;
  // The task holds a reference to this window.
  CefPostTask(TID_UI, base::BindOnce(
                          [](CefRefPtr<RootWindow> /*keep*/, base::OnceClosure task) {
                            std::move(task).Run();
                          },
                          CefRefPtr<RootWindow>(this), std::move(task)));
  return true;
}

// Must run once per object. The request context arrives asynchronously, so the window is made
// later in InitOnUIThread; the callback keeps its own copy of `settings` and a reference that
// holds this object alive until then.
void RootWindowViews::Init(RootWindowDelegate* delegate, RootWindowConfigPtr config,
                           const CefBrowserSettings& settings) {
  DCHECK(delegate);
  DCHECK(!initialized_);
  delegate_ = delegate;
  config_ = std::move(config);
  // As a native root window: the page the window was made for, else the testing application's
  // start address.
  CreateClientHandler(config_->open_url ? config_->url : std::string());
  initialized_ = true;

  delegate_->GetRequestContext(base::BindOnce(
      [](CefRefPtr<RootWindowViews> self, CefBrowserSettings settings,
         CefRefPtr<CefRequestContext> request_context) {
        self->InitOnUIThread(settings, request_context);
      },
      CefRefPtr<RootWindowViews>(this), settings));
}

void RootWindowViews::CreateClientHandler(const std::string& url) {
  // The handler gets this window as its delegate; both the destructor and OnBrowserClosed detach
  // it so its late notices go nowhere.
  client_handler_ = new WindowedClientHandler(this, config_->with_controls, url);
  client_handler_->set_download_favicon_images(true);
}

// Makes no window itself: the opener's Views window makes it later, through GetDelegateForPopup,
// using the client handed back in `client`.
void RootWindowViews::InitAsPopup(RootWindowDelegate* delegate, bool with_controls,
                                  bool /*with_osr*/, const CefPopupFeatures& popup_features,
                                  CefWindowInfo& /*window_info*/, CefRefPtr<CefClient>& client,
                                  CefBrowserSettings& /*settings*/) {
  DCHECK(delegate);
  DCHECK(!initialized_);
  delegate_ = delegate;
  config_ = RootWindowConfigPtr(new RootWindowConfig());
  config_->use_views = true;
  config_->use_alloy_style = use_alloy_style_;
  config_->with_controls = with_controls;

  // Only the coordinates the pop-up requested override the defaults. For example, a pop-up asking
  // only for 400 by 300 takes that size and keeps the default x and y.
  if (popup_features.xSet) initial_bounds_.x = popup_features.x;
  if (popup_features.ySet) initial_bounds_.y = popup_features.y;
  if (popup_features.widthSet) initial_bounds_.width = popup_features.width;
  if (popup_features.heightSet) initial_bounds_.height = popup_features.height;

  CreateClientHandler(std::string());
  initialized_ = true;
  // The opener's Views window makes this pop-up's window (GetDelegateForPopup).
  client = client_handler_;
}

// Runs once the request context is known, on whichever thread delivered it.
void RootWindowViews::InitOnUIThread(const CefBrowserSettings& settings,
                                     CefRefPtr<CefRequestContext> request_context) {
  if (PostToUIThreadIfNeeded(base::BindOnce(&RootWindowViews::InitOnUIThread,
                                            base::Unretained(this), settings, request_context))) {
    return;
  }
  CEF_REQUIRE_UI_THREAD();

  // The order of precedence is a hidden window with a source rectangle, then explicit bounds with
  // their show state, then the saved placement for normal windows only. Pop-ups from InitAsPopup
  // keep whatever their features set.
  if (config_->initially_hidden && !config_->source_bounds.IsEmpty()) {
    // Shown later, centred under the source rectangle once its size is known.
    initial_bounds_ = config_->source_bounds;
    position_on_resize_ = true;
  } else if (!config_->bounds.IsEmpty()) {
    initial_bounds_ = config_->bounds;
    initial_show_state_ = config_->show_state;
  } else if (config_->window_type == ViewsWindow::TYPE_NORMAL) {
    std::optional<CefRect> bounds;
    // A saved placement replaces the bounds only when the load succeeds and actually holds a
    // rectangle.
    if (LoadWindowRestorePrefs(initial_show_state_, bounds) && bounds) initial_bounds_ = *bounds;
  }

  // Kept so that pop-ups opened from this window can share the same cache through
  // GetDelegateForPopup.
  image_cache_ = delegate_->GetImageCache();

  ImageCache::ImageInfoSet image_set;
  image_set.push_back(ImageCache::ImageInfo::WithScales1xAnd2x(kMenuIcon));
  image_set.push_back(ImageCache::ImageInfo::WithScales1xAnd2x(kWindowIcon));
  // The window is made only after both icons have loaded, inside the load callback, which holds a
  // reference to this object.
  image_cache_->LoadImages(
      image_set, base::BindOnce(
                     [](CefRefPtr<RootWindowViews> self, CefBrowserSettings settings,
                        CefRefPtr<CefRequestContext> request_context,
                        const ImageCache::ImageSet& images) {
                       self->CreateViewsWindow(settings, request_context, images);
                     },
                     CefRefPtr<RootWindowViews>(this), settings, request_context));
}

void RootWindowViews::CreateViewsWindow(const CefBrowserSettings& settings,
                                        CefRefPtr<CefRequestContext> request_context,
                                        const ImageCache::ImageSet& /*images*/) {
  CEF_REQUIRE_UI_THREAD();
  // The handler's initial URL wins whenever a handler exists, so config_->url is used only without
  // one.
  const std::string url = client_handler_ ? client_handler_->initial_url() : config_->url;
  // The window announces itself through OnViewsWindowCreated.
  ViewsWindow::Create(static_cast<ViewsWindow::WindowType>(config_->window_type), this,
                      client_handler_, CefString(url), settings, request_context,
                      config_->command_line);
}

// Before the window exists, a call does nothing and the mode is lost. Minimize or maximize is
// applied after the window is shown.
void RootWindowViews::Show(ShowMode mode) {
  if (PostToUIThreadIfNeeded(
          base::BindOnce(&RootWindowViews::Show, base::Unretained(this), mode))) {
    return;
  }
  if (!window_) return;
  window_->Show();
  if (mode == ShowMinimized) {
    window_->Minimize();
  } else if (mode == ShowMaximized) {
    window_->Maximize();
  }
}

void RootWindowViews::Hide() {
  if (PostToUIThreadIfNeeded(base::BindOnce(&RootWindowViews::Hide, base::Unretained(this))))
    return;
  if (window_) window_->Hide();
}

void RootWindowViews::SetBounds(int x, int y, size_t width, size_t height,
                                bool content_bounds) {
  if (PostToUIThreadIfNeeded(base::BindOnce(&RootWindowViews::SetBounds, base::Unretained(this),
                                            x, y, width, height, content_bounds))) {
    return;
  }
  if (window_) {
    window_->SetBounds(CefRect(x, y, static_cast<int>(width), static_cast<int>(height)));
  }
}

void RootWindowViews::Close(bool force) {
  if (PostToUIThreadIfNeeded(
          base::BindOnce(&RootWindowViews::Close, base::Unretained(this), force))) {
    return;
  }
  if (window_) {
    window_->Close(force);
    return;
  }
  // Still being made: the window closes as soon as it exists (a forced close wins).
  kept_close_ = force || kept_close_.value_or(false);
}

// Views windows handle scaling on their own, so the value is ignored.
void RootWindowViews::SetDeviceScaleFactor(float /*device_scale_factor*/) {}

CefRefPtr<CefBrowser> RootWindowViews::GetBrowser() const { return browser_; }

// Atomic so threads other than the UI thread can read it. It is null before the window is created
// and again after it is destroyed.
HWND RootWindowViews::GetWindowHandle() const { return window_handle_.load(); }

// The pop-out list is copied while holding the lock, so callers on other threads get a snapshot
// that UI-thread additions or removals cannot change under them.
std::vector<HWND> RootWindowViews::GetWindowHandles() const {
  std::vector<HWND> windows = RootWindow::GetWindowHandles();
  std::lock_guard<std::mutex> lock(popout_windows_lock_);
  windows.insert(windows.end(), popout_windows_.begin(), popout_windows_.end());
  return windows;
}

void RootWindowViews::OnBrowserCreated(CefRefPtr<CefBrowser> browser) {
  REQUIRE_MAIN_THREAD();
  browser_ = browser;
}

void RootWindowViews::OnBrowserClosing(CefRefPtr<CefBrowser> /*browser*/) {
  REQUIRE_MAIN_THREAD();
  // Read by OnBrowserClosed and by the window-destroyed task to tell whether the close went
  // through the browser's close handshake.
  browser_closing_ = true;
  // The page agreed to close. The engine posts WM_CLOSE to the window, which a full queue can
  // refuse: the window closes itself as well (its close asks the browser, which agrees now).
  // Whichever comes first closes it; the other finds it closed.
  CefPostTask(TID_UI, base::BindOnce(
                          [](CefRefPtr<RootWindowViews> self) {
                            if (self->window_) self->window_->CloseWindow();
                          },
                          CefRefPtr<RootWindowViews>(this)));
}

void RootWindowViews::OnBrowserClosed(CefRefPtr<CefBrowser> /*browser*/) {
  REQUIRE_MAIN_THREAD();
  // Dropping the handler here stops its remaining notices from reaching this window; the
  // destructor then finds it null.
  browser_ = nullptr;
  if (client_handler_) {
    client_handler_->DetachDelegate();
    client_handler_ = nullptr;
  }
  browser_destroyed_ = true;
  // Every close, forced or not, from whichever side, runs through the engine's close of the
  // browser, which tells OnBrowserClosing first.
  if (!browser_closing_) LogWentWithoutCloseHandshake("its browser window was destroyed");
  if (!window_destroyed_) {
    // The browser went before its window (another program destroyed the engine's window of it,
    // say): the window, which would show no page, follows, as a native root window's does. Once
    // the engine's notifications of the browser's end are over.
    CefPostTask(TID_UI, base::BindOnce(
                            [](CefRefPtr<RootWindowViews> self) {
                              if (self->window_) self->window_->CloseWindow();
                            },
                            CefRefPtr<RootWindowViews>(this)));
  }
  // Does nothing yet if the window's own destruction has not been recorded.
  NotifyDestroyedIfDone();
}

void RootWindowViews::OnSetAddress(const std::string& url) {
  if (PostToUIThreadIfNeeded(
          base::BindOnce(&RootWindowViews::OnSetAddress, base::Unretained(this), url))) {
    return;
  }
  if (window_) window_->SetAddress(url);
}

void RootWindowViews::OnSetTitle(const std::string& title) {
  if (PostToUIThreadIfNeeded(
          base::BindOnce(&RootWindowViews::OnSetTitle, base::Unretained(this), title))) {
    return;
  }
  if (window_) window_->SetTitle(title);
}

void RootWindowViews::OnSetFavicon(CefRefPtr<CefImage> image) {
  if (PostToUIThreadIfNeeded(
          base::BindOnce(&RootWindowViews::OnSetFavicon, base::Unretained(this), image))) {
    return;
  }
  if (window_) window_->SetFavicon(image);
}

void RootWindowViews::OnSetFullscreen(bool fullscreen) {
  if (PostToUIThreadIfNeeded(
          base::BindOnce(&RootWindowViews::OnSetFullscreen, base::Unretained(this), fullscreen))) {
    return;
  }
  if (window_) window_->SetFullscreen(fullscreen);
}

void RootWindowViews::OnAutoResize(const CefSize& new_size) {
  if (PostToUIThreadIfNeeded(
          base::BindOnce(&RootWindowViews::OnAutoResize, base::Unretained(this), new_size))) {
    return;
  }
  if (!window_) return;
  bool has_position = false;
  CefPoint position;
  // For example, a source rectangle at x 100, y 50, 300 wide and 20 high, with content 200 wide,
  // puts the window at x 100 + (300 - 200) / 2 = 150 and y 70. Later resizes keep the current
  // position.
  if (position_on_resize_) {
    // Centred horizontally under the source rectangle, once.
    position.x = initial_bounds_.x + (initial_bounds_.width - new_size.width) / 2;
    position.y = initial_bounds_.y + initial_bounds_.height;
    has_position = true;
    position_on_resize_ = false;
  }
  window_->SetBrowserSize(new_size, has_position, position);
  // Every auto-resize shows the window, so a window created hidden first appears once its size is
  // known.
  window_->Show();
}

void RootWindowViews::OnContentsBounds(const CefRect& new_bounds) {
  // The bounds are passed through SetBounds, so they reach the UI thread the same way.
  SetBounds(new_bounds.x, new_bounds.y, static_cast<size_t>(new_bounds.width),
            static_cast<size_t>(new_bounds.height), DefaultToContentBounds());
}

void RootWindowViews::OnSetLoadingState(bool is_loading, bool can_go_back, bool can_go_forward) {
  if (PostToUIThreadIfNeeded(base::BindOnce(&RootWindowViews::OnSetLoadingState,
                                            base::Unretained(this), is_loading, can_go_back,
                                            can_go_forward))) {
    return;
  }
  if (!window_) return;
  window_->SetLoadingState(is_loading, can_go_back, can_go_forward);
  if (is_loading) {
    // The page's own icon arrives later: until then the window shows its default icon.
    CefRefPtr<ImageCache> cache = delegate_ ? delegate_->GetImageCache() : nullptr;
    window_->SetFavicon(cache ? cache->GetCachedImage(kWindowIcon) : nullptr);
  }
}

void RootWindowViews::OnSetDraggableRegions(const std::vector<CefDraggableRegion>& regions) {
  if (PostToUIThreadIfNeeded(base::BindOnce(&RootWindowViews::OnSetDraggableRegions,
                                            base::Unretained(this), regions))) {
    return;
  }
  if (window_) window_->SetDraggableRegions(regions);
}

// The result is needed right away, so nothing is posted and the caller must already be on the UI
// thread; it returns false while there is no window.
bool RootWindowViews::OnSetFocus(cef_focus_source_t source) {
  CEF_REQUIRE_UI_THREAD();
  return window_ && window_->OnSetFocus(source);
}

void RootWindowViews::OnTakeFocus(bool next) {
  if (PostToUIThreadIfNeeded(
          base::BindOnce(&RootWindowViews::OnTakeFocus, base::Unretained(this), next))) {
    return;
  }
  if (window_) window_->TakeFocus(next);
}

void RootWindowViews::OnBeforeContextMenu(CefRefPtr<CefMenuModel> model) {
  CEF_REQUIRE_UI_THREAD();
  if (window_) window_->OnBeforeContextMenu(model);
}

bool RootWindowViews::WithControls() { return config_->with_controls; }

// Without a shell delegate, placement changes are always allowed.
bool RootWindowViews::CanChangePlacement() {
  CEF_REQUIRE_UI_THREAD();
  ShellDelegate* delegate = GetShellDelegate();
  return !delegate || !delegate->IsSingleWindowMode();
}

bool RootWindowViews::KeepsCoveringScreen() {
  CEF_REQUIRE_UI_THREAD();
  ShellDelegate* delegate = GetShellDelegate();
  // False without a shell delegate; the handle may be null before creation.
  return delegate && delegate->KeepsCoveringScreen(window_handle_.load());
}

void RootWindowViews::RestoreCoveringForm() {
  CEF_REQUIRE_UI_THREAD();
  MainMessageLoop* loop = MainMessageLoop::Get();
  if (!loop) return;
  // Posted even on the main loop's thread: the call that moved the window is not over yet.
  loop->PostClosure(base::BindOnce(
      [](CefRefPtr<RootWindowViews> self) {
        ShellDelegate* delegate = GetShellDelegate();
        // The handle is read when the task runs, not when it was posted.
        const HWND handle = self->window_handle_.load();  // null once the window has gone
        if (delegate && handle) delegate->RestoreCoveringForm(handle);
      },
      CefRefPtr<RootWindowViews>(this)));
}

bool RootWindowViews::InitiallyHidden() { return config_->initially_hidden; }

CefRefPtr<CefWindow> RootWindowViews::GetParentWindow() { return config_->parent_window; }

// Called once (see the DCHECK). The handle is stored before anything reads it. window_created_ is
// set on the main loop's thread, either inline or posted there.
void RootWindowViews::OnViewsWindowCreated(CefRefPtr<ViewsWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  DCHECK(!window_);
  window_ = window;
  window_handle_ = window_->GetWindowHandle();
  window_->SetAlwaysOnTop(config_->always_on_top);

  // Whoever opened it, the window is inside the lockdown as soon as it exists.
  const HWND handle = window_handle_.load();
  MainMessageLoop* loop = MainMessageLoop::Get();
  // With no main loop, or already on its thread, the lockdown happens inline instead of being
  // posted.
  if (!loop || loop->RunsTasksOnCurrentThread()) {
    window_created_ = true;
    LockDown(handle);
  } else {
    loop->PostClosure(base::BindOnce(
        [](CefRefPtr<RootWindowViews> self, HWND handle) {
          self->window_created_ = true;
          LockDown(handle);
        },
        CefRefPtr<RootWindowViews>(this), handle));
  }

  if (kept_close_) {
    // After this call the window adds its browser view, which makes the browser the close asks.
    const bool force = *kept_close_;
    kept_close_.reset();
    // Posted with a reference, not called directly, so the close runs after this notice returns
    // and the browser view has been added.
    CefPostTask(TID_UI, base::BindOnce(&RootWindowViews::Close, CefRefPtr<RootWindowViews>(this),
                                       force));
  }
}

// The list is changed under the lock because GetWindowHandles reads it from other threads.
void RootWindowViews::OnPopoutWindowCreated(HWND window) {
  CEF_REQUIRE_UI_THREAD();
  {
    std::lock_guard<std::mutex> lock(popout_windows_lock_);
    popout_windows_.push_back(window);
  }
  // Locked down as a root window is: later mode changes reach it through GetWindowHandles.
  MainMessageLoop* loop = MainMessageLoop::Get();
  if (!loop || loop->RunsTasksOnCurrentThread()) {
    LockDown(window);
  } else {
    loop->PostClosure(base::BindOnce(&LockDown, window));
  }
}

void RootWindowViews::OnPopoutWindowDestroyed(HWND window) {
  CEF_REQUIRE_UI_THREAD();
  std::lock_guard<std::mutex> lock(popout_windows_lock_);
  // Removes every copy of the handle; an unknown handle leaves the list as it was.
  popout_windows_.erase(std::remove(popout_windows_.begin(), popout_windows_.end(), window),
                        popout_windows_.end());
}

void RootWindowViews::OnViewsWindowClosing(CefRefPtr<ViewsWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  // Placement is saved only for windows that support restore, and only when they return
  // preferences.
  if (!window->SupportsWindowRestore()) return;
  int32_t show_state = 0;
  std::optional<CefRect> bounds;
  if (window->GetWindowRestorePreferences(show_state, bounds))
    SaveWindowRestorePrefs(show_state, bounds);
}

void RootWindowViews::OnViewsWindowDestroyed(CefRefPtr<ViewsWindow> /*window*/) {
  CEF_REQUIRE_UI_THREAD();
  // Cleared on the UI thread at once so that later posted tasks, including RestoreCoveringForm's,
  // see the window gone. The teardown flags are changed on the main loop.
  window_ = nullptr;
  window_handle_ = nullptr;
  MainMessageLoop::Get()->PostClosure(base::BindOnce(
      [](CefRefPtr<RootWindowViews> self) {
        // The engine tells of a close of the browser before the window it asked for goes.
        if (!self->browser_closing_ && !self->browser_destroyed_)
          self->LogWentWithoutCloseHandshake("its window was destroyed");
        self->window_destroyed_ = true;
        self->NotifyDestroyedIfDone();
      },
      CefRefPtr<RootWindowViews>(this)));
}

void RootWindowViews::OnViewsWindowActivated(CefRefPtr<ViewsWindow> /*window*/) {
  CEF_REQUIRE_UI_THREAD();
  // The delegate is told on the main loop, with a reference keeping this window alive until then.
  MainMessageLoop::Get()->PostClosure(base::BindOnce(
      [](CefRefPtr<RootWindowViews> self) {
        if (self->delegate_) self->delegate_->OnRootWindowActivated(self.get());
      },
      CefRefPtr<RootWindowViews>(this)));
}

// Returns null for any client whose handler delegate is not a RootWindowViews, and the opener then
// makes no window. A matching pop-up takes over this window's image cache.
ViewsWindow::Delegate* RootWindowViews::GetDelegateForPopup(CefRefPtr<CefClient> client) {
  CefRefPtr<WindowedClientHandler> handler = WindowedClientHandler::GetForClient(client);
  ClientHandlerDelegate* handler_delegate = handler ? handler->delegate() : nullptr;
  // Only pop-ups made by InitAsPopup carry a Views root window as their handler's delegate.
  auto* popup_window = dynamic_cast<RootWindowViews*>(handler_delegate);
  if (!popup_window) return nullptr;
  popup_window->image_cache_ = image_cache_;
  return popup_window;
}

void RootWindowViews::OnTest(int test_id) {
  MainMessageLoop* loop = MainMessageLoop::Get();
  // OnTest and OnExit both move to the main loop when called elsewhere, then forward to the
  // delegate if one is set.
  if (loop && !loop->RunsTasksOnCurrentThread()) {
    loop->PostClosure(base::BindOnce(&RootWindowViews::OnTest, CefRefPtr<RootWindowViews>(this),
                                     test_id));
    return;
  }
  if (delegate_) delegate_->OnTest(this, test_id);
}

void RootWindowViews::OnExit() {
  MainMessageLoop* loop = MainMessageLoop::Get();
  if (loop && !loop->RunsTasksOnCurrentThread()) {
    loop->PostClosure(base::BindOnce(&RootWindowViews::OnExit, CefRefPtr<RootWindowViews>(this)));
    return;
  }
  if (delegate_) delegate_->OnExit(this);
}

// Both OnBrowserClosed and the window-destroyed task call this, each after setting its own flag,
// so whichever runs second does the notifying. The close callback is moved out before it runs, so
// it runs at most once.
void RootWindowViews::NotifyDestroyedIfDone() {
  REQUIRE_MAIN_THREAD();
  if (!window_destroyed_ || !browser_destroyed_) return;
  // The manager drops its reference here: this one keeps the window until the callback ran.
  CefRefPtr<RootWindowViews> keep(this);
  if (delegate_) delegate_->OnRootWindowDestroyed(this);
  if (config_ && !config_->close_callback.is_null()) {
    base::OnceClosure close_callback = std::move(config_->close_callback);
    std::move(close_callback).Run();
  }
}

}  // namespace client
