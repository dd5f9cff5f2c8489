// The owner of a Views menu: runs its commands and hears the user move through it.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_handler_types.h"
#include "platform/cef/cef_menu_model.h"
#include "platform/cef/cef_types.h"

class CefMenuModelDelegate : public virtual CefBaseRefCounted {
 public:
  virtual void ExecuteCommand(CefRefPtr<CefMenuModel> menu_model, int command_id,
                              cef_event_flags_t event_flags) = 0;
  // The mouse moved outside the open menu (screen coordinates).
  virtual void MouseOutsideMenu(CefRefPtr<CefMenuModel> /*menu_model*/,
                                const CefPoint& /*screen_point*/) {}
  // Left or right arrow on an item without a sub-menu, or in a sub-menu that cannot close further.
  virtual void UnhandledOpenSubmenu(CefRefPtr<CefMenuModel> /*menu_model*/, bool /*is_rtl*/) {}
  virtual void UnhandledCloseSubmenu(CefRefPtr<CefMenuModel> /*menu_model*/, bool /*is_rtl*/) {}
  virtual void MenuClosed(CefRefPtr<CefMenuModel> /*menu_model*/) {}
};
