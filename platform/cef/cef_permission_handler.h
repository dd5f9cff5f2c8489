// Permission request callbacks of a browser, on the UI thread.
#pragma once

#include <cstdint>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_handler_types.h"

// Answers a media-access request: the granted cef_media_access_permission_types_t bits.
class CefMediaAccessCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(uint32_t allowed_permissions) = 0;
  virtual void Cancel() = 0;
};

// Answers a permission prompt.
class CefPermissionPromptCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(cef_permission_request_result_t result) = 0;
};

class CefPermissionHandler : public virtual CefBaseRefCounted {
 public:
  // A page asks for cameras, microphones or the screen. True: `callback` answers; false leaves
  // the request to the engine's default handling (denied).
  virtual bool OnRequestMediaAccessPermission(CefRefPtr<CefBrowser> /*browser*/,
                                              CefRefPtr<CefFrame> /*frame*/,
                                              const CefString& /*requesting_origin*/,
                                              uint32_t /*requested_permissions*/,
                                              CefRefPtr<CefMediaAccessCallback> /*callback*/) {
    return false;
  }
  // A permission prompt would be shown. True: `callback` answers; false shows the default prompt.
  virtual bool OnShowPermissionPrompt(CefRefPtr<CefBrowser> /*browser*/, uint64_t /*prompt_id*/,
                                      const CefString& /*requesting_origin*/,
                                      uint32_t /*requested_permissions*/,
                                      CefRefPtr<CefPermissionPromptCallback> /*callback*/) {
    return false;
  }
  virtual void OnDismissPermissionPrompt(CefRefPtr<CefBrowser> /*browser*/,
                                         uint64_t /*prompt_id*/,
                                         cef_permission_request_result_t /*result*/) {}
};
