// A browser hosted in a view of the engine's Views framework.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/views/cef_window.h"

class CefBrowserView : public virtual CefBaseRefCounted {
 public:
  // The view that hosts `browser`, or null when the browser is not hosted in a view.
  static CefRefPtr<CefBrowserView> GetForBrowser(CefRefPtr<CefBrowser> browser);

  // The window that contains the view, or null while it is in none.
  virtual CefRefPtr<CefWindow> GetWindow() = 0;
};
