// Navigation and request callbacks of a browser, on the UI thread (GetResourceRequestHandler on
// the IO thread).
#pragma once

#include <cstdint>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_handler_types.h"
#include "platform/cef/cef_request.h"
#include "platform/cef/cef_request_callback.h"
#include "platform/cef/cef_resource_request_handler.h"
#include "platform/cef/cef_ssl_info.h"
#include "platform/cef/cef_types.h"

class CefRequestHandler : public virtual CefBaseRefCounted {
 public:
  // Before a frame navigates. True cancels the navigation.
  virtual bool OnBeforeBrowse(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                              CefRefPtr<CefRequest> /*request*/, bool /*user_gesture*/,
                              bool /*is_redirect*/) {
    return false;
  }
  // A page asks to open an address in another tab or window. True cancels it.
  virtual bool OnOpenURLFromTab(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                                const CefString& /*target_url*/,
                                cef_window_open_disposition_t /*target_disposition*/,
                                bool /*user_gesture*/) {
    return false;
  }
  // IO thread: the handler of one resource request, or null for the default handling.
  virtual CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(
      CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
      CefRefPtr<CefRequest> /*request*/, bool /*is_navigation*/, bool /*is_download*/,
      const CefString& /*request_initiator*/, bool& /*disable_default_handling*/) {
    return nullptr;
  }
  // True: `callback` will be answered (now or later); false cancels the request.
  virtual bool GetAuthCredentials(CefRefPtr<CefBrowser> /*browser*/,
                                  const CefString& /*origin_url*/, bool /*is_proxy*/,
                                  const CefString& /*host*/, int /*port*/,
                                  const CefString& /*realm*/, const CefString& /*scheme*/,
                                  CefRefPtr<CefAuthCallback> /*callback*/) {
    return false;
  }
  // True: `callback` continues or cancels the request; false cancels it at once.
  virtual bool OnCertificateError(CefRefPtr<CefBrowser> /*browser*/,
                                  cef_errorcode_t /*cert_error*/,
                                  const CefString& /*request_url*/,
                                  CefRefPtr<CefSSLInfo> /*ssl_info*/,
                                  CefRefPtr<CefCallback> /*callback*/) {
    return false;
  }
  // True: `callback` chooses the certificate; false takes the first one.
  virtual bool OnSelectClientCertificate(CefRefPtr<CefBrowser> /*browser*/, bool /*is_proxy*/,
                                         const CefString& /*host*/, int /*port*/,
                                         const CefX509CertificateList& /*certificates*/,
                                         CefRefPtr<CefSelectClientCertificateCallback>
                                         /*callback*/) {
    return false;
  }
  virtual void OnRenderViewReady(CefRefPtr<CefBrowser> /*browser*/) {}
  // True: `callback` decides; false leaves the renderer to the engine's default handling.
  virtual bool OnRenderProcessUnresponsive(CefRefPtr<CefBrowser> /*browser*/,
                                           CefRefPtr<CefUnresponsiveProcessCallback>
                                           /*callback*/) {
    return false;
  }
  virtual void OnRenderProcessResponsive(CefRefPtr<CefBrowser> /*browser*/) {}
  // The browser's renderer process ended unexpectedly.
  virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser> /*browser*/,
                                         cef_termination_status_t /*status*/, int /*error_code*/,
                                         const CefString& /*error_string*/) {}
  virtual void OnDocumentAvailableInMainFrame(CefRefPtr<CefBrowser> /*browser*/) {}
};
