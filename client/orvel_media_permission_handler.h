// The permission handler every ClientHandler hands to the engine: grants media access exactly as
// requested and accepts every permission prompt, logging each.
#pragma once

#include <cstdint>

#include "platform/cef/cef_permission_handler.h"

namespace client {

class MediaPermissionHandler : public CefPermissionHandler {
 public:
  MediaPermissionHandler() = default;

  bool OnRequestMediaAccessPermission(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      const CefString& requesting_origin,
                                      uint32_t requested_permissions,
                                      CefRefPtr<CefMediaAccessCallback> callback) override;
  bool OnShowPermissionPrompt(CefRefPtr<CefBrowser> browser, uint64_t prompt_id,
                              const CefString& requesting_origin, uint32_t requested_permissions,
                              CefRefPtr<CefPermissionPromptCallback> callback) override;

 private:
  IMPLEMENT_REFCOUNTING(MediaPermissionHandler);
};

}  // namespace client
