// The client of browsers that no root window owns: pop-ups left to the engine's default handling
// and the Views window's overlay browser. Applies the base's checks, lets every pop-up open and
// asks the root-window manager for a window for it.
#pragma once

#include <optional>

#include "client/base_client_handler.h"

namespace client {

class DefaultClientHandler : public BaseClientHandler {
 public:
  // Without a style, the main context's global style.
  explicit DefaultClientHandler(std::optional<bool> use_alloy_style = std::nullopt);

  // The client as a DefaultClientHandler, or null when it is another kind.
  static CefRefPtr<DefaultClientHandler> GetForClient(CefRefPtr<CefClient> client);

  const void* GetTypeKey() const override { return &kTypeKey; }

  // CefLifeSpanHandler
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int popup_id,
                     const CefString& target_url, const CefString& target_frame_name,
                     cef_window_open_disposition_t target_disposition, bool user_gesture,
                     const CefPopupFeatures& popup_features, CefWindowInfo& window_info,
                     CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                     CefRefPtr<CefDictionaryValue>& extra_info,
                     bool* no_javascript_access) override;
  void OnBeforePopupAborted(CefRefPtr<CefBrowser> browser, int popup_id) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  bool use_alloy_style() const { return use_alloy_style_; }

 private:
  static const char kTypeKey;

  const bool use_alloy_style_;

  IMPLEMENT_REFCOUNTING(DefaultClientHandler);
};

}  // namespace client
