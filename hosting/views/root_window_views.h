// The root window whose top-level window is a Views window (switch "use-views"). It relays
// between the root-window manager, the browser's client handler and the Views window: it owns the
// configuration and the client handler, creates the Views window once the request context and
// the default images are ready, and passes browser state on to the window.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/client_handler_delegate.h"
#include "client/windowed_client_handler.h"
#include "hosting/views/views_window.h"
#include "shell/image_cache.h"
#include "shell/root_window.h"

namespace client {

class RootWindowViews : public RootWindow,
                        public ClientHandlerDelegate,
                        public ViewsWindow::Delegate {
 public:
  explicit RootWindowViews(bool use_alloy_style);
  ~RootWindowViews() override;

  // RootWindow
  bool IsViewsHosted() const override { return true; }
  void Init(RootWindowDelegate* delegate, RootWindowConfigPtr config,
            const CefBrowserSettings& settings) override;
  void InitAsPopup(RootWindowDelegate* delegate, bool with_controls, bool with_osr,
                   const CefPopupFeatures& popup_features, CefWindowInfo& window_info,
                   CefRefPtr<CefClient>& client, CefBrowserSettings& settings) override;
  void Show(ShowMode mode) override;
  void Hide() override;
  void SetBounds(int x, int y, size_t width, size_t height, bool content_bounds) override;
  bool DefaultToContentBounds() const override { return false; }
  void Close(bool force) override;
  void SetDeviceScaleFactor(float device_scale_factor) override;
  std::optional<float> GetDeviceScaleFactor() const override { return std::nullopt; }
  CefRefPtr<CefBrowser> GetBrowser() const override;
  // The Views top-level window's native handle (not the browser's child window), so that the
  // lockdown acts on the window a user sees; null while no Views window exists. Any thread.
  HWND GetWindowHandle() const override;
  // With the overlay browser's pop-out window while it is open. Any thread.
  std::vector<HWND> GetWindowHandles() const override;
  bool WithWindowlessRendering() const override { return false; }

  // ClientHandlerDelegate
  bool UseViews() override { return true; }
  bool UseAlloyStyle() override { return use_alloy_style_; }
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserClosing(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserClosed(CefRefPtr<CefBrowser> browser) override;
  void OnSetAddress(const std::string& url) override;
  void OnSetTitle(const std::string& title) override;
  void OnSetFavicon(CefRefPtr<CefImage> image) override;
  void OnSetFullscreen(bool fullscreen) override;
  void OnAutoResize(const CefSize& new_size) override;
  void OnContentsBounds(const CefRect& new_bounds) override;
  void OnSetLoadingState(bool is_loading, bool can_go_back, bool can_go_forward) override;
  void OnSetDraggableRegions(const std::vector<CefDraggableRegion>& regions) override;
  bool OnSetFocus(cef_focus_source_t source) override;
  void OnTakeFocus(bool next) override;
  void OnBeforeContextMenu(CefRefPtr<CefMenuModel> model) override;
  bool GetRootWindowScreenRect(CefRect& rect) override { (void)rect; return false; }

  // ViewsWindow::Delegate
  bool UseAlloyStyle() const override { return use_alloy_style_; }
  bool WithControls() override;
  bool InitiallyHidden() override;
  CefRefPtr<CefWindow> GetParentWindow() override;
  CefRect GetInitialBounds() override { return initial_bounds_; }
  int32_t GetInitialShowState() override { return initial_show_state_; }
  CefRefPtr<ImageCache> GetImageCache() override { return image_cache_; }
  // Not in single-window mode, which keeps every root window covering the screen.
  bool CanChangePlacement() override;
  // While single-window mode keeps the window in its form over the screen.
  bool KeepsCoveringScreen() override;
  // The lockdown puts it back, on the main loop's thread as it placed it.
  void RestoreCoveringForm() override;
  void OnViewsWindowCreated(CefRefPtr<ViewsWindow> window) override;
  void OnViewsWindowClosing(CefRefPtr<ViewsWindow> window) override;
  void OnViewsWindowDestroyed(CefRefPtr<ViewsWindow> window) override;
  void OnViewsWindowActivated(CefRefPtr<ViewsWindow> window) override;
  ViewsWindow::Delegate* GetDelegateForPopup(CefRefPtr<CefClient> client) override;
  void OnPopoutWindowCreated(HWND window) override;
  void OnPopoutWindowDestroyed(HWND window) override;
  void OnTest(int test_id) override;
  void OnExit() override;

 private:
  void CreateClientHandler(const std::string& url);
  void InitOnUIThread(const CefBrowserSettings& settings,
                      CefRefPtr<CefRequestContext> request_context);
  void CreateViewsWindow(const CefBrowserSettings& settings,
                         CefRefPtr<CefRequestContext> request_context,
                         const ImageCache::ImageSet& images);
  void NotifyDestroyedIfDone();
  // Runs the step on the UI thread: at once when called there, else posted with a reference.
  bool PostToUIThreadIfNeeded(base::OnceClosure task);

  RootWindowConfigPtr config_;
  CefRefPtr<WindowedClientHandler> client_handler_;
  CefRefPtr<CefBrowser> browser_;
  bool window_destroyed_ = false;
  bool browser_destroyed_ = false;
  bool browser_closing_ = false;  // the engine began the browser's close (main thread)
  CefRect initial_bounds_;
  int32_t initial_show_state_ = 0;  // 0 normal, 1 minimized, 2 maximized, 3 fullscreen
  bool position_on_resize_ = false;
  CefRefPtr<ViewsWindow> window_;
  // A close asked before the Views window existed (its force), carried out once it exists. UI
  // thread.
  std::optional<bool> kept_close_;
  CefRefPtr<ImageCache> image_cache_;
  // Written on the UI thread while the Views window exists, read by the lockdown anywhere.
  std::atomic<HWND> window_handle_{nullptr};
  // The windows the Views window opened beside its own; written on the UI thread, read anywhere.
  mutable std::mutex popout_windows_lock_;
  std::vector<HWND> popout_windows_;
};

}  // namespace client
