// The renderer's engine-side delegate: crash keys, the renderer side of the query router, and the
// browser told when focus moves into or out of an editable node.
#pragma once

#include "platform/cef/wrapper/cef_message_router.h"
#include "shell/renderer_process_app.h"

namespace client {

class ClientRenderDelegate : public RendererProcessDelegate {
 public:
  ClientRenderDelegate() = default;

  void OnWebKitInitialized(CefRefPtr<RendererProcessApp> app) override;
  void OnContextCreated(CefRefPtr<RendererProcessApp> app, CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame, CefRefPtr<CefV8Context> context) override;
  void OnContextReleased(CefRefPtr<RendererProcessApp> app, CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame, CefRefPtr<CefV8Context> context) override;
  // Sends "ClientRenderer.FocusedNodeChanged" when editability changed since the last report.
  void OnFocusedNodeChanged(CefRefPtr<RendererProcessApp> app, CefRefPtr<CefBrowser> browser,
                            CefRefPtr<CefFrame> frame, CefRefPtr<CefDOMNode> node) override;
  // The router's answer.
  bool OnProcessMessageReceived(CefRefPtr<RendererProcessApp> app, CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

 private:
  bool focused_node_editable_ = false;
  CefRefPtr<CefMessageRouterRendererSide> message_router_;

  IMPLEMENT_REFCOUNTING(ClientRenderDelegate);
};

// Adds one ClientRenderDelegate to the renderer application's set.
void AddClientRenderDelegate(RendererDelegateSet& delegates);

}  // namespace client
