// A menu as the engine shows it: items, check and radio items, separators and submenus, each
// with a command id (separators: -1).
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_string.h"
#include "platform/cef/cef_types.h"

typedef enum {
  MENUITEMTYPE_NONE,
  MENUITEMTYPE_COMMAND,
  MENUITEMTYPE_CHECK,
  MENUITEMTYPE_RADIO,
  MENUITEMTYPE_SEPARATOR,
  MENUITEMTYPE_SUBMENU,
} cef_menu_item_type_t;

// Command ids of the engine's own Alloy-style context-menu entries that the system names.
typedef enum {
  MENU_ID_PRINT = 131,
  MENU_ID_VIEW_SOURCE = 132,
} cef_menu_id_t;

typedef enum {
  CEF_MENU_COLOR_TEXT,
  CEF_MENU_COLOR_TEXT_HOVERED,
  CEF_MENU_COLOR_TEXT_ACCELERATOR,
  CEF_MENU_COLOR_TEXT_ACCELERATOR_HOVERED,
  CEF_MENU_COLOR_BACKGROUND,
  CEF_MENU_COLOR_BACKGROUND_HOVERED,
  CEF_MENU_COLOR_COUNT,
} cef_menu_color_type_t;

class CefMenuModelDelegate;

class CefMenuModel : public virtual CefBaseRefCounted {
 public:
  // A menu of the Views framework whose commands go to `delegate`.
  static CefRefPtr<CefMenuModel> CreateMenuModel(CefRefPtr<CefMenuModelDelegate> delegate);

  virtual bool Clear() = 0;
  virtual size_t GetCount() = 0;
  virtual bool AddSeparator() = 0;
  virtual bool AddItem(int command_id, const CefString& label) = 0;
  virtual bool AddCheckItem(int command_id, const CefString& label) = 0;
  virtual bool AddRadioItem(int command_id, const CefString& label, int group_id) = 0;
  // The new submenu, empty.
  virtual CefRefPtr<CefMenuModel> AddSubMenu(int command_id, const CefString& label) = 0;
  virtual bool RemoveAt(size_t index) = 0;
  virtual int GetCommandIdAt(size_t index) = 0;
  virtual CefString GetLabelAt(size_t index) = 0;
  virtual cef_menu_item_type_t GetTypeAt(size_t index) = 0;
  virtual int GetGroupIdAt(size_t index) = 0;
  virtual CefRefPtr<CefMenuModel> GetSubMenuAt(size_t index) = 0;
  virtual bool IsCheckedAt(size_t index) = 0;
  // Marks the item `command_id` (a check or radio item); false when there is none.
  virtual bool SetChecked(int command_id, bool checked) = 0;
  // True for a menu that is a sub-menu of another.
  virtual bool IsSubMenu() = 0;
  // The key that runs the item at `index`.
  virtual bool SetAcceleratorAt(size_t index, int key_code, bool shift_pressed, bool ctrl_pressed,
                                bool alt_pressed) = 0;
  // `index` -1 sets the colour of every item of the menu.
  virtual bool SetColorAt(int index, cef_menu_color_type_t color_type, cef_color_t color) = 0;
};
