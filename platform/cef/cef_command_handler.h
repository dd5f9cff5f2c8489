// Browser command callbacks, asked only for Chrome-style browsers, on the UI thread.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_handler_types.h"
#include "platform/cef/cef_string.h"

// Page-action icons and toolbar buttons of a Chrome-style window, by number.
typedef int cef_chrome_page_action_icon_type_t;
typedef int cef_chrome_toolbar_button_type_t;

class CefCommandHandler : public virtual CefBaseRefCounted {
 public:
  // A command (menu, keyboard shortcut, toolbar) is about to run. True blocks it.
  virtual bool OnChromeCommand(CefRefPtr<CefBrowser> /*browser*/, int /*command_id*/,
                               cef_window_open_disposition_t /*disposition*/) {
    return false;
  }
  virtual bool IsChromeAppMenuItemVisible(CefRefPtr<CefBrowser> /*browser*/, int /*command_id*/) {
    return true;
  }
  virtual bool IsChromeAppMenuItemEnabled(CefRefPtr<CefBrowser> /*browser*/, int /*command_id*/) {
    return true;
  }
  virtual bool IsChromePageActionIconVisible(cef_chrome_page_action_icon_type_t /*icon_type*/) {
    return true;
  }
  virtual bool IsChromeToolbarButtonVisible(cef_chrome_toolbar_button_type_t /*button_type*/) {
    return true;
  }
};

// The number of a Chrome command by its name ("IDC_RELOAD"), or -1 for an unknown name.
extern "C" int cef_id_for_command_id_name(const cef_string_t* name);
