// Focus callbacks of a browser, on the UI thread.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_handler_types.h"

class CefFocusHandler : public virtual CefBaseRefCounted {
 public:
  // Focus leaves the browser: to the next control (`next`) or the previous one.
  virtual void OnTakeFocus(CefRefPtr<CefBrowser> /*browser*/, bool /*next*/) {}
  // The browser is about to get focus. True refuses it.
  virtual bool OnSetFocus(CefRefPtr<CefBrowser> /*browser*/, cef_focus_source_t /*source*/) {
    return false;
  }
  virtual void OnGotFocus(CefRefPtr<CefBrowser> /*browser*/) {}
};
