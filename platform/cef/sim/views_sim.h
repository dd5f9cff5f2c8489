// Controls of the simulated Views framework for tests: find the Views windows on the desktop,
// press their buttons and keys, pick menu items, and read back what they show. Call on the
// engine's UI thread.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "platform/cef/cef_handler_types.h"
#include "platform/cef/cef_menu_model.h"
#include "platform/cef/views/cef_overlay_controller.h"
#include "platform/cef/views/cef_window.h"
#include "platform/win/windef.h"

namespace cef_sim {

// The native handles of the live Views top-level windows.
std::vector<HWND> ViewsWindowHandles();
// The Views window of a native handle, or null.
CefRefPtr<CefWindow> ViewsWindowForHandle(HWND hwnd);

// A click on the window's view with that id (a button or a menu button); false when there is no
// such enabled button.
bool ClickView(HWND hwnd, int view_id);
// A key as the window receives it (accelerators, the focused text field, the window's delegate);
// true when it was handled.
bool PressKey(HWND hwnd, const CefKeyEvent& event);

struct OpenMenu {
  CefRefPtr<CefMenuModel> model;
  CefPoint screen_point;
  cef_menu_anchor_position_t anchor = CEF_MENU_ANCHOR_TOPLEFT;
};
// The menu the window shows, if any.
std::optional<OpenMenu> OpenMenuOf(HWND hwnd);
// Runs the open menu's command (searched in its sub-menus too) and closes the menu; false when no
// menu is open or it has no such command.
bool ChooseMenuCommand(HWND hwnd, int command_id);

struct ViewsAcceleratorRecord {
  int command_id;
  int key_code;
  bool shift;
  bool ctrl;
  bool alt;
  bool high_priority;
};
std::vector<ViewsAcceleratorRecord> AcceleratorsOf(HWND hwnd);
std::map<int, cef_color_t> ThemeColorsOf(HWND hwnd);
std::vector<CefRefPtr<CefOverlayController>> OverlaysOf(HWND hwnd);
std::vector<CefDraggableRegion> DraggableRegionsOf(HWND hwnd);
// The colours a menu and its items were given: index -1 for the whole menu.
std::map<int, cef_color_t> MenuColorsOf(CefRefPtr<CefMenuModel> model, int index);
// The text colour of a label button for a state, or of a text field (state ignored); 0 when unset.
cef_color_t TextColorOf(CefRefPtr<CefView> view, int button_state);
// Lays the user interface out right to left (CefIsRTL); off by default.
void SetRightToLeft(bool right_to_left);

// Whether the button's ink drop is on.
bool InkDropEnabled(CefRefPtr<CefView> view);

}  // namespace cef_sim
