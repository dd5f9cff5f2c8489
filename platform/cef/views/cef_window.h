// A top-level window of the engine's Views framework. On Windows each window is a native
// top-level window; its delegate answers the window's questions and hears its life.
#pragma once

#include <vector>

#include "platform/cef/cef_handler_types.h"
#include "platform/cef/cef_image.h"
#include "platform/cef/cef_menu_model.h"
#include "platform/cef/cef_string.h"
#include "platform/cef/views/cef_display.h"
#include "platform/cef/views/cef_overlay_controller.h"
#include "platform/cef/views/cef_panel.h"
#include "platform/win/windef.h"

class CefBrowserView;

typedef enum {
  CEF_SHOW_STATE_NORMAL = 1,
  CEF_SHOW_STATE_MINIMIZED,
  CEF_SHOW_STATE_MAXIMIZED,
  CEF_SHOW_STATE_FULLSCREEN,
  CEF_SHOW_STATE_HIDDEN,
} cef_show_state_t;

typedef enum {
  CEF_MENU_ANCHOR_TOPLEFT,
  CEF_MENU_ANCHOR_TOPRIGHT,
  CEF_MENU_ANCHOR_BOTTOMCENTER,
} cef_menu_anchor_position_t;

class CefWindow;

class CefWindowDelegate : public CefPanelDelegate {
 public:
  virtual void OnWindowCreated(CefRefPtr<CefWindow> /*window*/) {}
  virtual void OnWindowClosing(CefRefPtr<CefWindow> /*window*/) {}
  virtual void OnWindowDestroyed(CefRefPtr<CefWindow> /*window*/) {}
  virtual void OnWindowActivationChanged(CefRefPtr<CefWindow> /*window*/, bool /*active*/) {}
  virtual void OnWindowBoundsChanged(CefRefPtr<CefWindow> /*window*/,
                                     const CefRect& /*new_bounds*/) {}
  // `is_completed` false when the switch starts, true when it has ended.
  virtual void OnWindowFullscreenTransition(CefRefPtr<CefWindow> /*window*/,
                                            bool /*is_completed*/) {}
  virtual CefRefPtr<CefWindow> GetParentWindow(CefRefPtr<CefWindow> /*window*/,
                                               bool* /*is_menu*/, bool* /*can_activate_menu*/) {
    return nullptr;
  }
  virtual bool IsWindowModalDialog(CefRefPtr<CefWindow> /*window*/) { return false; }
  // An empty rectangle centres the window at its preferred size on the primary display.
  virtual CefRect GetInitialBounds(CefRefPtr<CefWindow> /*window*/) { return CefRect(); }
  virtual cef_show_state_t GetInitialShowState(CefRefPtr<CefWindow> /*window*/) {
    return CEF_SHOW_STATE_NORMAL;
  }
  virtual bool IsFrameless(CefRefPtr<CefWindow> /*window*/) { return false; }
  virtual bool WithStandardWindowButtons(CefRefPtr<CefWindow> /*window*/) { return true; }
  // True with `titlebar_height` set to use a custom title bar height.
  virtual bool GetTitlebarHeight(CefRefPtr<CefWindow> /*window*/, float* /*titlebar_height*/) {
    return false;
  }
  virtual cef_state_t AcceptsFirstMouse(CefRefPtr<CefWindow> /*window*/) { return STATE_DEFAULT; }
  virtual bool CanResize(CefRefPtr<CefWindow> /*window*/) { return true; }
  virtual bool CanMaximize(CefRefPtr<CefWindow> /*window*/) { return true; }
  virtual bool CanMinimize(CefRefPtr<CefWindow> /*window*/) { return true; }
  // Asked before the window closes, by the user or by Close.
  virtual bool CanClose(CefRefPtr<CefWindow> /*window*/) { return true; }
  // True when the accelerator was handled.
  virtual bool OnAccelerator(CefRefPtr<CefWindow> /*window*/, int /*command_id*/) { return false; }
  // True when the key was handled.
  virtual bool OnKeyEvent(CefRefPtr<CefWindow> /*window*/, const CefKeyEvent& /*event*/) {
    return false;
  }
  virtual void OnThemeColorsChanged(CefRefPtr<CefWindow> /*window*/, bool /*chrome_theme*/) {}
  virtual cef_runtime_style_t GetWindowRuntimeStyle() { return CEF_RUNTIME_STYLE_DEFAULT; }
};

class CefWindow : public CefPanel {
 public:
  // Creates the window on the UI thread; the delegate's OnWindowCreated runs before it returns.
  static CefRefPtr<CefWindow> CreateTopLevelWindow(CefRefPtr<CefWindowDelegate> delegate);

  virtual void Show() = 0;
  // Shown as a modal dialog of the browser view's window.
  virtual void ShowAsBrowserModalDialog(CefRefPtr<CefBrowserView> browser_view) = 0;
  virtual void Hide() = 0;
  // Sizes the window and centres it on its display.
  virtual void CenterWindow(const CefSize& size) = 0;
  virtual void Close() = 0;
  virtual bool IsClosed() = 0;
  virtual void Activate() = 0;
  virtual bool IsActive() = 0;
  virtual void SetAlwaysOnTop(bool on_top) = 0;
  virtual bool IsAlwaysOnTop() = 0;
  virtual void Maximize() = 0;
  virtual void Minimize() = 0;
  virtual void Restore() = 0;
  virtual void SetFullscreen(bool fullscreen) = 0;
  virtual bool IsMaximized() = 0;
  virtual bool IsMinimized() = 0;
  virtual bool IsFullscreen() = 0;
  virtual CefRefPtr<CefView> GetFocusedView() = 0;
  virtual void SetTitle(const CefString& title) = 0;
  virtual CefString GetTitle() = 0;
  virtual void SetWindowIcon(CefRefPtr<CefImage> image) = 0;
  virtual CefRefPtr<CefImage> GetWindowIcon() = 0;
  virtual CefRefPtr<CefOverlayController> AddOverlayView(CefRefPtr<CefView> view,
                                                         cef_docking_mode_t docking_mode,
                                                         bool can_activate) = 0;
  virtual void ShowMenu(CefRefPtr<CefMenuModel> menu_model, const CefPoint& screen_point,
                        cef_menu_anchor_position_t anchor_position) = 0;
  virtual void CancelMenu() = 0;
  virtual CefRefPtr<CefDisplay> GetDisplay() = 0;
  virtual void SetDraggableRegions(const std::vector<CefDraggableRegion>& regions) = 0;
  virtual HWND GetWindowHandle() = 0;
  virtual void SetAccelerator(int command_id, int key_code, bool shift_pressed,
                              bool ctrl_pressed, bool alt_pressed, bool high_priority) = 0;
  virtual void SetThemeColor(int color_id, cef_color_t color) = 0;
  // Applies the theme colours again: OnThemeChanged on every view.
  virtual void ThemeChanged() = 0;
  virtual cef_runtime_style_t GetRuntimeStyle() = 0;
};
