#include "client/default_client_handler.h"

#include "platform/cef/cef_logging.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/main_context.h"
#include "shell/root_window.h"
#include "shell/root_window_manager.h"

namespace client {

namespace {

bool GlobalAlloyStyle() {
  MainContext* context = MainContext::Get();
  return context && context->UseAlloyStyleGlobal();
}

}  // namespace

const char DefaultClientHandler::kTypeKey = 0;

DefaultClientHandler::DefaultClientHandler(std::optional<bool> use_alloy_style)
    : use_alloy_style_(use_alloy_style.value_or(GlobalAlloyStyle())) {}

// static
CefRefPtr<DefaultClientHandler> DefaultClientHandler::GetForClient(CefRefPtr<CefClient> client) {
  CefRefPtr<BaseClientHandler> handler = BaseClientHandler::GetForClient(client);
  if (!handler || handler->GetTypeKey() != &kTypeKey) return nullptr;
  return static_cast<DefaultClientHandler*>(handler.get());
}

bool DefaultClientHandler::OnBeforePopup(
    CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> /*frame*/, int popup_id,
    const CefString& /*target_url*/, const CefString& /*target_frame_name*/,
    cef_window_open_disposition_t target_disposition, bool /*user_gesture*/,
    const CefPopupFeatures& popup_features, CefWindowInfo& window_info,
    CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue>& /*extra_info*/, bool* /*no_javascript_access*/) {
  CEF_REQUIRE_UI_THREAD();
  if (target_disposition == CEF_WOD_NEW_PICTURE_IN_PICTURE) {
    // The engine's own window, which the program cannot lock down.
    LOG(WARNING) << "Picture-in-picture window refused: the engine would make it outside the "
                    "lockdown";
    return true;
  }
  RootWindowManager* manager = CurrentRootWindowManager();
  auto config = RootWindowConfigPtr(new RootWindowConfig());
  // The manager may fill in the window info, client and settings of the new window; the window
  // itself is held by the manager.
  CefRefPtr<RootWindow> window =
      manager ? manager->CreateRootWindowAsPopup(config->use_views, use_alloy_style_,
                                                 config->with_controls, /*with_osr=*/false,
                                                 browser->GetIdentifier(), popup_id,
                                                 /*is_devtools=*/false, popup_features,
                                                 window_info, client, settings)
              : nullptr;
  if (!window) {
    // The engine's own window would stand outside the lockdown (not top-most, not excluded from
    // capture): a pop-up opens only in a root window of the program.
    LOG(WARNING) << "Pop-up refused: no locked-down window for it";
    return true;
  }
  return false;
}

void DefaultClientHandler::OnBeforePopupAborted(CefRefPtr<CefBrowser> browser, int popup_id) {
  CEF_REQUIRE_UI_THREAD();
  if (RootWindowManager* manager = CurrentRootWindowManager())
    manager->AbortOrClosePopup(browser->GetIdentifier(), popup_id);
}

void DefaultClientHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  OnBeforePopupAborted(browser, -1);
  BaseClientHandler::OnBeforeClose(browser);
}

}  // namespace client
