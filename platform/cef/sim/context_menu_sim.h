// Context menus and Chrome-style commands in engine browsers, as the user would cause them. Each
// asks the browser's client on the UI thread and runs the engine until it answered (bounded);
// callable from the test's thread. Nothing when the browser is unknown or closed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/cef/cef_context_menu_handler.h"
#include "platform/cef/cef_handler_types.h"
#include "platform/cef/cef_menu_model.h"

namespace cef_sim {

// An entry of a shown menu.
struct MenuEntry {
  cef_menu_item_type_t type = MENUITEMTYPE_NONE;
  int command_id = -1;
  std::string label;
  int group_id = -1;
  bool checked = false;
  std::vector<MenuEntry> submenu;
};

// The number of a Chrome command by name ("IDC_RELOAD"), or -1.
int ChromeCommandId(const std::string& name);

// The user right-clicks into the main frame: the engine builds its own menu for `type_flags`
// (Chrome command numbers in Chrome style, its own menu ids in Alloy style) and hands it to the
// client's OnBeforeContextMenu. The menu that would be shown (empty: none).
std::optional<std::vector<MenuEntry>> OpenContextMenu(int browser_id, int type_flags);
// The user chooses `command_id` from that menu: OnContextMenuCommand. True when the client took
// it; otherwise the engine runs it (recorded, see EngineMenuCommands).
std::optional<bool> ChooseContextMenuCommand(int browser_id, int command_id,
                                             int type_flags = CM_TYPEFLAG_PAGE);
// Commands the engine ran itself in the browser, in order.
std::vector<int> EngineMenuCommands(int browser_id);

// A Chrome command (app menu, keyboard shortcut) is about to run: OnChromeCommand. True when the
// client blocked it.
std::optional<bool> RunChromeCommand(int browser_id, int command_id,
                                     cef_window_open_disposition_t disposition);

// What a Chrome-style window shows, asked of the client's command handler: toolbar buttons
// (types 0 to 12) and page-action icons (types 0 to 30) that are visible, and whether app-menu
// command `command_id` is visible.
struct ChromeWindowChrome {
  std::vector<int> toolbar_buttons;
  std::vector<int> page_action_icons;
};
std::optional<ChromeWindowChrome> QueryChromeWindow(int browser_id);
std::optional<bool> IsAppMenuItemVisible(int browser_id, int command_id);

}  // namespace cef_sim
