// Controls floating over the browser of a frameless window without a tool bar: the window
// buttons (minimise, maximise or restore, close), the menu button and the address field. UI
// thread only.
#pragma once

#include <vector>

#include "platform/cef/views/cef_button.h"
#include "platform/cef/views/cef_menu_button.h"
#include "platform/cef/views/cef_overlay_controller.h"
#include "platform/cef/views/cef_panel.h"
#include "platform/cef/views/cef_window.h"

namespace client {

class ViewsOverlayControls : public CefButtonDelegate, public CefPanelDelegate {
 public:
  // Window-button commands, also the buttons' view ids.
  enum class Command { kMinimize = 1, kMaximize, kClose };

  ViewsOverlayControls(bool with_window_buttons, bool use_bottom_controls);

  void Initialize(CefRefPtr<CefWindow> window, CefRefPtr<CefMenuButton> menu_button,
                  CefRefPtr<CefView> location_bar, bool is_chrome_toolbar);
  void Destroy();
  // Follows the window's size (called when the browser view's layout changes).
  void UpdateControls();
  // Appends the controls' own regions as not draggable.
  void UpdateDraggableRegions(std::vector<CefDraggableRegion>& window_regions);

  // CefButtonDelegate
  void OnButtonPressed(CefRefPtr<CefButton> button) override;
  // CefViewDelegate
  void OnThemeChanged(CefRefPtr<CefView> view) override;

 private:
  CefRefPtr<CefLabelButton> CreateButton(Command command);
  void MaybeUpdateMaximizeButton();

  CefRefPtr<CefWindow> window_;
  bool is_maximized_ = false;
  CefRefPtr<CefPanel> panel_;
  CefRefPtr<CefOverlayController> window_control_;
  const bool with_window_buttons_;
  const bool use_bottom_controls_;
  CefRefPtr<CefView> location_bar_;
  bool is_chrome_toolbar_ = false;
  CefRefPtr<CefOverlayController> location_control_;
  CefRefPtr<CefOverlayController> menu_control_;

  IMPLEMENT_REFCOUNTING(ViewsOverlayControls);
};

}  // namespace client
