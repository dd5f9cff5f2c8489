// The top-level Views window of one browser: the browser view and the window, optional controls
// (tool bar with Back, Forward, Reload, Stop, address field and menu button; a top menu bar),
// overlay controls for frameless windows, the look-and-feel switches, and the engine's window,
// browser-view, button, menu and text-field questions. Tells its owner about creation,
// activation, closing, destruction, test commands and exit. UI thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hosting/views/views_menu_bar.h"
#include "hosting/views/views_overlay_browser.h"
#include "hosting/views/views_overlay_controls.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_menu_model_delegate.h"
#include "platform/cef/views/cef_browser_view.h"
#include "platform/cef/views/cef_label_button.h"
#include "platform/cef/views/cef_menu_button.h"
#include "platform/cef/views/cef_textfield.h"
#include "platform/cef/views/cef_window.h"
#include "shell/image_cache.h"

namespace client {

class ViewsWindow : public CefBrowserViewDelegate,
                    public CefMenuButtonDelegate,
                    public CefMenuModelDelegate,
                    public CefTextfieldDelegate,
                    public CefWindowDelegate,
                    public ViewsMenuBar::Delegate {
 public:
  enum WindowType { TYPE_NORMAL = 0, TYPE_DIALOG = 1, TYPE_DEVTOOLS = 2 };

  // What the owner (the Views root window) answers and hears.
  class Delegate {
   public:
    virtual bool UseAlloyStyle() const = 0;
    virtual bool WithControls() = 0;
    virtual bool InitiallyHidden() = 0;
    virtual CefRefPtr<CefWindow> GetParentWindow() = 0;
    virtual CefRect GetInitialBounds() = 0;
    // 0 normal, 1 minimized, 2 maximized, 3 fullscreen.
    virtual int32_t GetInitialShowState() = 0;
    virtual CefRefPtr<ImageCache> GetImageCache() = 0;
    // False while single-window mode keeps every window over the whole screen: the window then
    // offers no way to minimise, maximise or resize it, and minimised by anyone, it comes back.
    virtual bool CanChangePlacement() = 0;
    // True while the window has the form that covers the screen in single-window mode: maximised
    // all the same (by another program's system command, say), it comes back. False once the
    // program gave it another form itself (the updater's captioned maximised one).
    virtual bool KeepsCoveringScreen() = 0;
    // The window, kept covering the screen, was moved or sized (another program's SetWindowPos,
    // say): it goes back to its form, once the call that changed it is over, unless it is in its
    // place by then.
    virtual void RestoreCoveringForm() = 0;
    virtual void OnViewsWindowCreated(CefRefPtr<ViewsWindow> window) = 0;
    virtual void OnViewsWindowClosing(CefRefPtr<ViewsWindow> window) = 0;
    virtual void OnViewsWindowDestroyed(CefRefPtr<ViewsWindow> window) = 0;
    virtual void OnViewsWindowActivated(CefRefPtr<ViewsWindow> window) = 0;
    virtual Delegate* GetDelegateForPopup(CefRefPtr<CefClient> client) = 0;
    // A top-level window the Views window opened beside its own (the overlay browser popped out)
    // now exists, or is gone: it is inside the lockdown as the owner's own window is.
    virtual void OnPopoutWindowCreated(HWND window) = 0;
    virtual void OnPopoutWindowDestroyed(HWND window) = 0;
    virtual void OnTest(int test_id) = 0;
    virtual void OnExit() = 0;

   protected:
    virtual ~Delegate() = default;
  };

  static CefRefPtr<ViewsWindow> Create(WindowType type, Delegate* delegate,
                                       CefRefPtr<CefClient> client, const CefString& url,
                                       const CefBrowserSettings& settings,
                                       CefRefPtr<CefRequestContext> request_context,
                                       CefRefPtr<CefCommandLine> command_line);

  // Called by the owner.
  void Show();
  void Hide();
  void Minimize();
  void Maximize();
  void SetBounds(const CefRect& bounds);
  void SetBrowserSize(const CefSize& size, bool has_position, const CefPoint& position);
  void Close(bool force);
  // Closes the window itself, as its close button would: a browser it still shows is asked first
  // (CanClose). For a window whose browser has gone before it.
  void CloseWindow();
  void SetAddress(const std::string& url);
  void SetTitle(const std::string& title);
  void SetFavicon(CefRefPtr<CefImage> image);
  void SetFullscreen(bool fullscreen);
  void SetAlwaysOnTop(bool on_top);
  void SetLoadingState(bool is_loading, bool can_go_back, bool can_go_forward);
  void SetDraggableRegions(const std::vector<CefDraggableRegion>& regions);
  void TakeFocus(bool next);
  // True when the focus was taken care of here.
  bool OnSetFocus(cef_focus_source_t source);
  void OnBeforeContextMenu(CefRefPtr<CefMenuModel> model);
  static bool SupportsWindowRestore(WindowType type);
  bool SupportsWindowRestore() const;
  // The placement to remember; false without a window.
  bool GetWindowRestorePreferences(int32_t& show_state, std::optional<CefRect>& bounds);

  // The native handle of the top-level window; null without a window.
  HWND GetWindowHandle() const;

  // Called by the overlays.
  void UpdateDraggableRegions();
  void OnPopoutWindowCreated(HWND window);
  void OnPopoutWindowDestroyed(HWND window);

  // CefBrowserViewDelegate
  CefRefPtr<CefBrowserViewDelegate> GetDelegateForPopupBrowserView(
      CefRefPtr<CefBrowserView> browser_view, const CefBrowserSettings& settings,
      CefRefPtr<CefClient> client, bool is_devtools) override;
  bool OnPopupBrowserViewCreated(CefRefPtr<CefBrowserView> browser_view,
                                 CefRefPtr<CefBrowserView> popup_browser_view,
                                 bool is_devtools) override;
  cef_chrome_toolbar_type_t GetChromeToolbarType(CefRefPtr<CefBrowserView> browser_view) override;
  bool UseFramelessWindowForPictureInPicture(CefRefPtr<CefBrowserView> browser_view) override;
  bool AllowMoveForPictureInPicture(CefRefPtr<CefBrowserView> browser_view) override;
  bool AllowPictureInPictureWithoutUserActivation(CefRefPtr<CefBrowserView> browser_view) override;
  cef_runtime_style_t GetBrowserRuntimeStyle() override;

  // CefButtonDelegate
  void OnButtonPressed(CefRefPtr<CefButton> button) override;

  // CefMenuButtonDelegate
  void OnMenuButtonPressed(CefRefPtr<CefMenuButton> menu_button, const CefPoint& screen_point,
                           CefRefPtr<CefMenuButtonPressedLock> button_pressed_lock) override;

  // CefMenuModelDelegate
  void ExecuteCommand(CefRefPtr<CefMenuModel> menu_model, int command_id,
                      cef_event_flags_t event_flags) override;

  // CefTextfieldDelegate
  bool OnKeyEvent(CefRefPtr<CefTextfield> textfield, const CefKeyEvent& event) override;

  // CefWindowDelegate
  void OnWindowCreated(CefRefPtr<CefWindow> window) override;
  void OnWindowClosing(CefRefPtr<CefWindow> window) override;
  void OnWindowDestroyed(CefRefPtr<CefWindow> window) override;
  void OnWindowActivationChanged(CefRefPtr<CefWindow> window, bool active) override;
  void OnWindowBoundsChanged(CefRefPtr<CefWindow> window, const CefRect& new_bounds) override;
  void OnWindowFullscreenTransition(CefRefPtr<CefWindow> window, bool is_completed) override;
  CefRefPtr<CefWindow> GetParentWindow(CefRefPtr<CefWindow> window, bool* is_menu,
                                       bool* can_activate_menu) override;
  bool IsWindowModalDialog(CefRefPtr<CefWindow> window) override;
  CefRect GetInitialBounds(CefRefPtr<CefWindow> window) override;
  cef_show_state_t GetInitialShowState(CefRefPtr<CefWindow> window) override;
  bool IsFrameless(CefRefPtr<CefWindow> window) override;
  bool WithStandardWindowButtons(CefRefPtr<CefWindow> window) override;
  bool GetTitlebarHeight(CefRefPtr<CefWindow> window, float* titlebar_height) override;
  cef_state_t AcceptsFirstMouse(CefRefPtr<CefWindow> window) override;
  bool CanResize(CefRefPtr<CefWindow> window) override;
  bool CanMaximize(CefRefPtr<CefWindow> window) override;
  bool CanMinimize(CefRefPtr<CefWindow> window) override;
  bool CanClose(CefRefPtr<CefWindow> window) override;
  bool OnAccelerator(CefRefPtr<CefWindow> window, int command_id) override;
  bool OnKeyEvent(CefRefPtr<CefWindow> window, const CefKeyEvent& event) override;
  void OnThemeColorsChanged(CefRefPtr<CefWindow> window, bool chrome_theme) override;
  cef_runtime_style_t GetWindowRuntimeStyle() override;

  // CefViewDelegate
  CefSize GetPreferredSize(CefRefPtr<CefView> view) override;
  CefSize GetMinimumSize(CefRefPtr<CefView> view) override;
  void OnWindowChanged(CefRefPtr<CefView> view, bool added) override;
  void OnLayoutChanged(CefRefPtr<CefView> view, const CefRect& new_bounds) override;
  void OnFocus(CefRefPtr<CefView> view) override;
  void OnThemeChanged(CefRefPtr<CefView> view) override;

  // ViewsMenuBar::Delegate
  void MenuBarExecuteCommand(CefRefPtr<CefMenuModel> menu_model, int command_id,
                             cef_event_flags_t event_flags) override;

 private:
  ViewsWindow(WindowType type, Delegate* delegate, CefRefPtr<CefBrowserView> browser_view,
              CefRefPtr<CefCommandLine> command_line);

  void SetBrowserView(CefRefPtr<CefBrowserView> browser_view);
  void CreateMenuModel();
  CefRefPtr<CefView> EnsureLocationBar();
  CefRefPtr<CefMenuButton> CreateMenuButton();
  void AddControls();
  void SetMenuFocusable(bool focusable);
  void EnableView(int id, bool enable);
  void ShowTopControls(bool show);
  void UpdateToolbarButtonState();
  // Focus to the overlay browser when it holds one, else to the browser; not while minimized.
  void FocusBrowser();
  // Restores the window, once the call that minimised or maximised it is over, when it may not
  // stay so.
  void RestoreIfItMayNotStay(CefRefPtr<CefWindow> window);
  // Whether the window, minimised or maximised, comes back.
  bool MayNotStay(CefRefPtr<CefWindow> window);

  const WindowType type_;
  Delegate* delegate_;  // not owned
  bool use_alloy_style_;
  bool use_alloy_style_window_;
  CefRefPtr<CefBrowserView> browser_view_;
  CefRefPtr<CefCommandLine> command_line_;
  bool frameless_;
  bool with_controls_;
  bool with_overlay_controls_;
  bool with_standard_buttons_;
  cef_chrome_toolbar_type_t chrome_toolbar_type_;
  bool use_window_modal_dialog_;
  bool use_bottom_controls_;
  bool hide_pip_frame_;
  bool move_pip_enabled_;
  bool pip_no_user_activation_;
  bool accepts_first_mouse_;
  CefRefPtr<CefWindow> window_;
  CefRefPtr<CefMenuModel> button_menu_model_;
  CefRefPtr<ViewsMenuBar> menu_bar_;
  CefRefPtr<CefView> toolbar_;
  CefRefPtr<CefMenuButton> menu_button_;
  CefRefPtr<CefView> location_bar_;
  bool menu_has_focus_ = false;
  int last_focused_view_ = 0;
  std::optional<CefRect> last_visible_bounds_;
  CefSize minimum_window_size_;
  CefRefPtr<ViewsOverlayControls> overlay_controls_;
  bool with_overlay_browser_ = false;
  std::string initial_url_;
  CefBrowserSettings initial_settings_;
  CefRefPtr<CefRequestContext> initial_request_context_;
  CefRefPtr<ViewsOverlayBrowser> overlay_browser_;
  bool is_loading_ = false;
  bool can_go_back_ = false;
  bool can_go_forward_ = false;
  std::vector<CefDraggableRegion> last_regions_;

  IMPLEMENT_REFCOUNTING(ViewsWindow);
};

}  // namespace client
