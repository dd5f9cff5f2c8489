// The renderer's page-bridge delegate: registers the page script and its natives, marks every
// script context, asks the browser for its configuration for each new page, and takes the
// configuration and the log records the browser sends.
#pragma once

#include "shell/renderer_process_app.h"

namespace client {

class OrvelRenderDelegate : public RendererProcessDelegate {
 public:
  OrvelRenderDelegate() = default;

  void OnWebKitInitialized(CefRefPtr<RendererProcessApp> app) override;
  void OnContextCreated(CefRefPtr<RendererProcessApp> app, CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame, CefRefPtr<CefV8Context> context) override;
  // "AddLogAppender" (level, line) and "SetOrvelConfiguration" (text); any other message, or
  // either with another argument count, is not handled. A configuration text that is not a JSON
  // object is handled and leaves the renderer's configuration as it was.
  bool OnProcessMessageReceived(CefRefPtr<RendererProcessApp> app, CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

 private:
  IMPLEMENT_REFCOUNTING(OrvelRenderDelegate);
};

// Adds one OrvelRenderDelegate to the renderer application's set.
void AddOrvelRenderDelegate(RendererDelegateSet& delegates);

}  // namespace client
