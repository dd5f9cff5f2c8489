/*
 * Answers the engine's permission requests without user interaction. Media access is granted with
 * exactly the requested mask, and every permission prompt is accepted. Both methods run on the UI
 * thread and log the origin through AddressForLog.
 */
#include "client/orvel_media_permission_handler.h"

#include "config/log_redaction.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/wrapper/cef_helpers.h"

namespace client {

bool MediaPermissionHandler::OnRequestMediaAccessPermission(
    CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
    const CefString& requesting_origin, uint32_t requested_permissions,
    CefRefPtr<CefMediaAccessCallback> callback) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "Media access request from " << AddressForLog(requesting_origin.ToString())
            << " with permissions mask: [" << requested_permissions << "]";
  // Passing the requested mask back unchanged grants every requested device. Returning true tells
  // the engine that the request is handled through the callback.
  callback->Continue(requested_permissions);
  return true;
}

bool MediaPermissionHandler::OnShowPermissionPrompt(
    CefRefPtr<CefBrowser> /*browser*/, uint64_t prompt_id, const CefString& requesting_origin,
    uint32_t requested_permissions, CefRefPtr<CefPermissionPromptCallback> callback) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "Permission prompt (id=" << prompt_id << ") from "
            << AddressForLog(requesting_origin.ToString()) << " with permissions: ["
            << requested_permissions << "]";
  callback->Continue(CEF_PERMISSION_RESULT_ACCEPT);
  return true;
}

}  // namespace client
