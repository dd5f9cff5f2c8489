// The simulated Views framework's top-level window and its overlays (internal to the simulated
// engine). Each window is a native top-level window on the simulated desktop; the window object
// keeps itself alive until that native window is destroyed. UI thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cef/sim/views/view_base.h"
#include "platform/cef/views/cef_overlay_controller.h"
#include "platform/cef/views/cef_window.h"

namespace cef_sim {

// Declared ahead because SimWindow's overlays_ and RemoveOverlay name it before its definition at
// the end of the header.
class SimOverlayController;

// One SetAccelerator call as the window keeps it: the command id, the key code, its modifier flags
// and the priority flag, stored in accelerators_ and read back through accelerators().
struct ViewsAccelerator {
  int command_id = 0;
  int key_code = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool high_priority = false;
};

// The arguments of a ShowMenu call, kept in open_menu_ and read back through open_menu(); the
// anchor defaults to the top-left position.
struct ViewsMenuRecord {
  CefRefPtr<CefMenuModel> model;
  CefPoint screen_point;
  cef_menu_anchor_position_t anchor = CEF_MENU_ANCHOR_TOPLEFT;
};

// A CefWindow built on PanelImpl, so the window is itself the panel that holds its contents; the
// icon, theme colours and draggable regions are stored by inline setters and read back unchanged.
class SimWindow : public PanelImpl<CefWindow> {
 public:
  explicit SimWindow(CefRefPtr<CefWindowDelegate> delegate);
  ~SimWindow() override;

  static SimWindow* FromHandle(HWND hwnd);
  static std::vector<HWND> Handles();
  bool CreateNative();

  // SimViewBase
  CefRefPtr<CefViewDelegate> view_delegate() override { return delegate_.get(); }
  CefSize IntrinsicPreferredSize() override;

  // CefView, for the window itself: bounds are the native window's, in screen coordinates.
  CefRefPtr<CefWindow> AsWindow() override { return this; }
  // IsValid and IsClosed both read destroyed_, so a window turns invalid exactly when it reports
  // closed.
  bool IsValid() override { return !destroyed_; }
  // A window is the root of its own hierarchy, so it always counts as attached.
  bool IsAttached() override { return true; }
  void SetBounds(const CefRect& bounds) override;
  CefRect GetBounds() override;
  // GetBounds already gives screen coordinates, so the screen bounds are the same rectangle.
  CefRect GetBoundsInScreen() override { return GetBounds(); }
  void SetSize(const CefSize& size) override;
  void SetPosition(const CefPoint& position) override;
  // Takes the same path as an explicit SetSize, with PreferredSize's result as the size.
  void SizeToPreferredSize() override { SetSize(PreferredSize()); }
  void SetVisible(bool visible) override {
    if (visible) Show(); else Hide();
  }
  bool IsVisible() override;

  // CefPanel: the contents, then the docked overlays.
  void Layout() override;

  // CefWindow
  void Show() override;
  void ShowAsBrowserModalDialog(CefRefPtr<CefBrowserView> browser_view) override;
  void Hide() override;
  void CenterWindow(const CefSize& size) override;
  void Close() override;
  bool IsClosed() override { return destroyed_; }
  // True while the native window is going: its views are being taken out of it.
  bool destroying() const { return destroying_; }
  void Activate() override;
  bool IsActive() override;
  void SetAlwaysOnTop(bool on_top) override;
  bool IsAlwaysOnTop() override;
  void Maximize() override;
  void Minimize() override;
  void Restore() override;
  void SetFullscreen(bool fullscreen) override;
  bool IsMaximized() override;
  bool IsMinimized() override;
  bool IsFullscreen() override { return fullscreen_; }
  CefRefPtr<CefView> GetFocusedView() override;
  void SetTitle(const CefString& title) override;
  CefString GetTitle() override { return title_; }
  void SetWindowIcon(CefRefPtr<CefImage> image) override { icon_ = image; }
  CefRefPtr<CefImage> GetWindowIcon() override { return icon_; }
  CefRefPtr<CefOverlayController> AddOverlayView(CefRefPtr<CefView> view,
                                                 cef_docking_mode_t docking_mode,
                                                 bool can_activate) override;
  void ShowMenu(CefRefPtr<CefMenuModel> menu_model, const CefPoint& screen_point,
                cef_menu_anchor_position_t anchor_position) override;
  void CancelMenu() override;
  CefRefPtr<CefDisplay> GetDisplay() override;
  void SetDraggableRegions(const std::vector<CefDraggableRegion>& regions) override {
    draggable_regions_ = regions;
  }
  HWND GetWindowHandle() override { return hwnd_; }
  void SetAccelerator(int command_id, int key_code, bool shift_pressed, bool ctrl_pressed,
                      bool alt_pressed, bool high_priority) override;
  // Setting the same colour id again overwrites its earlier colour.
  void SetThemeColor(int color_id, cef_color_t color) override { theme_colors_[color_id] = color; }
  void ThemeChanged() override;
  cef_runtime_style_t GetRuntimeStyle() override { return runtime_style_; }

  // The simulated engine's side.
  void SetFocused(SimViewBase* view);
  SimViewBase* focused() const { return focused_; }
  void ForgetFocusWithin(SimViewBase* view);
  void RemoveOverlay(SimOverlayController* overlay);
  void LayoutOverlays();
  // A key as the window receives it; true when something handled it.
  bool DeliverKey(const CefKeyEvent& event);
  // The menu button whose menu is open, to release when the menu closes.
  void SetMenuButton(CefRefPtr<CefButton> button) { menu_button_ = button; }
  CefRefPtr<CefWindowDelegate> delegate() const { return delegate_; }

  const std::optional<ViewsMenuRecord>& open_menu() const { return open_menu_; }
  const std::vector<ViewsAccelerator>& accelerators() const { return accelerators_; }
  const std::map<int, cef_color_t>& theme_colors() const { return theme_colors_; }
  const std::vector<CefDraggableRegion>& draggable_regions() const { return draggable_regions_; }
  std::vector<CefRefPtr<CefOverlayController>> overlays() const;
  CefRefPtr<CefWindow> modal_parent() const { return modal_parent_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void SyncBounds();
  void OnNativeDestroyed();

  CefRefPtr<CefWindowDelegate> delegate_;
  CefRefPtr<SimWindow> self_;  // from creation to the native window's destruction
  HWND hwnd_ = nullptr;
  // Backs IsValid and IsClosed; destroying_ is the separate flag for the teardown in progress.
  bool destroyed_ = false;
  bool destroying_ = false;
  bool shown_once_ = false;
  bool fullscreen_ = false;
  RECT restore_rect_{};
  bool in_layout_ = false;
  // What GetRuntimeStyle reports, Chrome style unless changed.
  cef_runtime_style_t runtime_style_ = CEF_RUNTIME_STYLE_CHROME;
  std::string title_;
  CefRefPtr<CefImage> icon_;
  // A plain pointer: it holds no reference to the focused view, so the view's lifetime is not tied
  // to the window through it.
  SimViewBase* focused_ = nullptr;
  // The window holds a reference to each of its overlay controllers; overlays() hands them out as
  // CefOverlayController references.
  std::vector<CefRefPtr<SimOverlayController>> overlays_;
  std::optional<ViewsMenuRecord> open_menu_;
  // Holds a reference to the menu button while it is set, so the button stays alive while its menu
  // is open.
  CefRefPtr<CefButton> menu_button_;
  std::vector<ViewsAccelerator> accelerators_;
  std::map<int, cef_color_t> theme_colors_;
  std::vector<CefDraggableRegion> draggable_regions_;
  CefRefPtr<CefWindow> modal_parent_;

  // Lets SimViewBase reach the window's private members.
  friend class SimViewBase;
  IMPLEMENT_REFCOUNTING(SimWindow);
};

// One overlay added through AddOverlayView: its contents view, docking mode, bounds, insets and
// visibility, with a plain back-pointer to its window.
class SimOverlayController : public CefOverlayController {
 public:
  SimOverlayController(SimWindow* window, CefRefPtr<CefView> view, cef_docking_mode_t mode,
                       bool can_activate);

  // Validity follows window_, so a destroyed overlay reports invalid while its view and bounds
  // stay readable.
  bool IsValid() override { return window_ != nullptr; }
  CefRefPtr<CefView> GetContentsView() override { return view_; }
  CefRefPtr<CefWindow> GetWindow() override;
  cef_docking_mode_t GetDockingMode() override { return mode_; }
  void Destroy() override;
  void SetBounds(const CefRect& bounds) override;
  CefRect GetBounds() override { return bounds_; }
  void SetSize(const CefSize& size) override;
  // Derived from bounds_, so the size never disagrees with GetBounds.
  CefSize GetSize() override { return CefSize{bounds_.width, bounds_.height}; }
  void SizeToPreferredSize() override;
  void SetInsets(const CefInsets& insets) override;
  void SetVisible(bool visible) override;
  bool IsVisible() override { return visible_; }

  // Docked overlays follow the window's size.
  void Place();
  bool can_activate() const { return can_activate_; }

 private:
  void Apply();

  SimWindow* window_;  // null once destroyed
  CefRefPtr<CefView> view_;
  // Both are fixed at construction; an overlay never changes its docking mode or whether it can be
  // activated.
  const cef_docking_mode_t mode_;
  const bool can_activate_;
  CefRect bounds_;
  CefInsets insets_;
  // Starts false, so a new overlay reports hidden until SetVisible(true).
  bool visible_ = false;
  IMPLEMENT_REFCOUNTING(SimOverlayController);
};

}  // namespace cef_sim
