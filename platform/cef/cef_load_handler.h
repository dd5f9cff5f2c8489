// Loading-state callbacks of a browser, on the UI thread (in a renderer process, on its main
// thread). A navigation reports, in order: OnLoadingStateChange (loading), OnLoadStart, then
// OnLoadEnd or OnLoadError, then OnLoadingStateChange (not loading).
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_handler_types.h"
#include "platform/cef/cef_types.h"

class CefLoadHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnLoadingStateChange(CefRefPtr<CefBrowser> /*browser*/, bool /*is_loading*/,
                                    bool /*can_go_back*/, bool /*can_go_forward*/) {}
  virtual void OnLoadStart(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                           cef_transition_type_t /*transition_type*/) {}
  virtual void OnLoadEnd(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                         int /*http_status_code*/) {}
  virtual void OnLoadError(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                           cef_errorcode_t /*error_code*/, const CefString& /*error_text*/,
                           const CefString& /*failed_url*/) {}
};
