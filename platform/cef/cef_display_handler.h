// Display callbacks of a browser: address, title, favicon, full screen, console, sizes; on the
// UI thread.
#pragma once

#include <vector>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_handler_types.h"
#include "platform/cef/cef_types.h"

class CefDisplayHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnAddressChange(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                               const CefString& /*url*/) {}
  virtual void OnTitleChange(CefRefPtr<CefBrowser> /*browser*/, const CefString& /*title*/) {}
  virtual void OnFaviconURLChange(CefRefPtr<CefBrowser> /*browser*/,
                                  const std::vector<CefString>& /*icon_urls*/) {}
  virtual void OnFullscreenModeChange(CefRefPtr<CefBrowser> /*browser*/, bool /*fullscreen*/) {}
  // True: the client shows the tooltip itself.
  virtual bool OnTooltip(CefRefPtr<CefBrowser> /*browser*/, CefString& /*text*/) { return false; }
  virtual void OnStatusMessage(CefRefPtr<CefBrowser> /*browser*/, const CefString& /*value*/) {}
  // True keeps the message from the engine's own console output.
  virtual bool OnConsoleMessage(CefRefPtr<CefBrowser> /*browser*/, cef_log_severity_t /*level*/,
                                const CefString& /*message*/, const CefString& /*source*/,
                                int /*line*/) {
    return false;
  }
  // True: the client resized the browser itself.
  virtual bool OnAutoResize(CefRefPtr<CefBrowser> /*browser*/, const CefSize& /*new_size*/) {
    return false;
  }
  virtual void OnLoadingProgressChange(CefRefPtr<CefBrowser> /*browser*/, double /*progress*/) {}
  // True: the client handled the cursor change (the engine does not change the cursor).
  virtual bool OnCursorChange(CefRefPtr<CefBrowser> /*browser*/, CefCursorHandle /*cursor*/,
                              cef_cursor_type_t /*type*/,
                              const CefCursorInfo& /*custom_cursor_info*/) {
    return false;
  }
  virtual void OnMediaAccessChange(CefRefPtr<CefBrowser> /*browser*/, bool /*has_video_access*/,
                                   bool /*has_audio_access*/) {}
  // True: the client moved and resized the browser's contents itself.
  virtual bool OnContentsBoundsChange(CefRefPtr<CefBrowser> /*browser*/,
                                      const CefRect& /*new_bounds*/) {
    return false;
  }
  // The screen rectangle of the browser's root window; true when `rect` was filled.
  virtual bool GetRootWindowScreenRect(CefRefPtr<CefBrowser> /*browser*/, CefRect& /*rect*/) {
    return false;
  }
};
