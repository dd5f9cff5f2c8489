// Colours of the Views windows, menus, buttons and text fields, derived once per process from the
// main context's background colour. A background colour of 0 leaves the engine's defaults.
#pragma once

#include "platform/cef/cef_menu_model.h"
#include "platform/cef/views/cef_view.h"
#include "platform/cef/views/cef_window.h"

namespace client {

class ViewsStyle {
 public:
  ViewsStyle() = delete;

  // Whether colours are set (UI thread).
  static bool IsSet();
  static void ApplyTo(CefRefPtr<CefWindow> window);
  static void ApplyTo(CefRefPtr<CefMenuModel> menu_model);
  static void ApplyTo(CefRefPtr<CefView> view);
};

}  // namespace client
