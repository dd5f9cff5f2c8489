// Creation, pop-up and closing callbacks of a browser, on the UI thread.
//
// Closing runs in this order: CloseBrowser (or TryCloseBrowser) asks the page; when it agrees,
// DoClose is called. DoClose false lets the engine close the browser's top-level window (it sends
// it WM_CLOSE; the window's handler calls TryCloseBrowser, which now answers true, and destroys
// the window); true means the client closes the window itself. When the browser's window is gone,
// OnBeforeClose is the last callback the browser gets.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_handler_types.h"
#include "platform/cef/cef_types.h"
#include "platform/cef/cef_values.h"

class CefClient;

class CefLifeSpanHandler : public virtual CefBaseRefCounted {
 public:
  // A page asks for a pop-up. `client`, `window_info`, `settings` and `extra_info` may be changed
  // for the new browser. True cancels the pop-up.
  virtual bool OnBeforePopup(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                             int /*popup_id*/, const CefString& /*target_url*/,
                             const CefString& /*target_frame_name*/,
                             cef_window_open_disposition_t /*target_disposition*/,
                             bool /*user_gesture*/, const CefPopupFeatures& /*popup_features*/,
                             CefWindowInfo& /*window_info*/, CefRefPtr<CefClient>& /*client*/,
                             CefBrowserSettings& /*settings*/,
                             CefRefPtr<CefDictionaryValue>& /*extra_info*/,
                             bool* /*no_javascript_access*/) {
    return false;
  }
  // A pop-up that OnBeforePopup let through will not be created after all.
  virtual void OnBeforePopupAborted(CefRefPtr<CefBrowser> /*browser*/, int /*popup_id*/) {}
  virtual void OnBeforeDevToolsPopup(CefRefPtr<CefBrowser> /*browser*/,
                                     CefWindowInfo& /*window_info*/,
                                     CefRefPtr<CefClient>& /*client*/,
                                     CefBrowserSettings& /*settings*/,
                                     CefRefPtr<CefDictionaryValue>& /*extra_info*/,
                                     bool* /*use_default_window*/) {}
  // The browser exists; the first callback of every browser.
  virtual void OnAfterCreated(CefRefPtr<CefBrowser> /*browser*/) {}
  // The page agreed to close. False: the engine closes the top-level window.
  virtual bool DoClose(CefRefPtr<CefBrowser> /*browser*/) { return false; }
  // The browser is about to be destroyed; the last callback of every browser.
  virtual void OnBeforeClose(CefRefPtr<CefBrowser> /*browser*/) {}
};
