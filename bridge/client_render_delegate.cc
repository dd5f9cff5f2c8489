/*
 * Runs in the renderer process. Once WebKit is up, it sets six test crash keys when crash
 * reporting is on and creates the renderer side of the query router. Each script context created
 * or released, and each process message from the browser, is then passed to that router. Focus
 * changes are reduced to an editable flag, and only a change of that flag is sent to the browser.
 * Until OnWebKitInitialized has run there is no router: context calls do nothing and messages are
 * reported as not handled.
 */
#include "bridge/client_render_delegate.h"

#include <exception>

#include "common/page_bridge.h"
#include "platform/cef/cef_crash_util.h"
#include "platform/cef/cef_dom.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_process_message.h"
#include "platform/cef/wrapper/cef_helpers.h"

namespace client {

namespace {

// Each row is a {key, value} pair, set only when crash reporting is enabled.
constexpr const char* kCrashKeys[][2] = {
    {"testkey_small1", "value1_small_renderer"},   {"testkey_small2", "value2_small_renderer"},
    {"testkey_medium1", "value1_medium_renderer"}, {"testkey_medium2", "value2_medium_renderer"},
    {"testkey_large1", "value1_large_renderer"},   {"testkey_large2", "value2_large_renderer"},
};

}  // namespace

void ClientRenderDelegate::OnWebKitInitialized(CefRefPtr<RendererProcessApp> /*app*/) {
  CEF_REQUIRE_RENDERER_THREAD();
  if (CefCrashReportingEnabled()) {
    for (const auto& [key, value] : kCrashKeys) CefSetCrashKeyValue(key, value);
  }
  // Created with the default router configuration, so queries from pages use the default function
  // names.
  message_router_ = CefMessageRouterRendererSide::Create(CefMessageRouterConfig());
}

void ClientRenderDelegate::OnContextCreated(CefRefPtr<RendererProcessApp> /*app*/,
                                            CefRefPtr<CefBrowser> browser,
                                            CefRefPtr<CefFrame> frame,
                                            CefRefPtr<CefV8Context> context) {
  CEF_REQUIRE_RENDERER_THREAD();
  // A context created before the router exists is never registered with it.
  if (message_router_) message_router_->OnContextCreated(browser, frame, context);
}

void ClientRenderDelegate::OnContextReleased(CefRefPtr<RendererProcessApp> /*app*/,
                                             CefRefPtr<CefBrowser> browser,
                                             CefRefPtr<CefFrame> frame,
                                             CefRefPtr<CefV8Context> context) {
  CEF_REQUIRE_RENDERER_THREAD();
  if (message_router_) message_router_->OnContextReleased(browser, frame, context);
}

void ClientRenderDelegate::OnFocusedNodeChanged(CefRefPtr<RendererProcessApp> /*app*/,
                                                CefRefPtr<CefBrowser> /*browser*/,
                                                CefRefPtr<CefFrame> frame,
                                                CefRefPtr<CefDOMNode> node) {
  CEF_REQUIRE_RENDERER_THREAD();
  // A null node, meaning focus left every node, counts as not editable.
  const bool editable = node && node->IsEditable();
  // Only transitions are reported. Moving focus from one text field to another sends nothing.
  // Because the flag starts false, focus on non-editable nodes at start sends nothing either.
  if (editable == focused_node_editable_) return;
  focused_node_editable_ = editable;
  // The flag is stored before this check. With no frame, the change is recorded but never sent,
  // and the next message goes out only on the opposite change.
  if (!frame) return;
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(PageBridge::kMessageFocusedNodeChanged);
  // Argument 0 carries the new state: true when, for example, a text input takes focus from a
  // button.
  message->GetArgumentList()->SetBool(0, editable);
  frame->SendProcessMessage(PID_BROWSER, message);
}

bool ClientRenderDelegate::OnProcessMessageReceived(CefRefPtr<RendererProcessApp> /*app*/,
                                                    CefRefPtr<CefBrowser> browser,
                                                    CefRefPtr<CefFrame> frame,
                                                    CefProcessId source_process,
                                                    CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_RENDERER_THREAD();
  if (!message_router_) return false;
  try {
    // True only when the message belonged to the router.
    return message_router_->OnProcessMessageReceived(browser, frame, source_process, message);
  } catch (const std::exception& e) {
    // An exception thrown inside the router is logged, and the message is then reported as not
    // handled.
    LOG(ERROR) << "Process message from the browser failed in the router: " << e.what();
  }
  return false;
}

void AddClientRenderDelegate(RendererDelegateSet& delegates) {
  // Each call adds a new delegate, so calling this twice adds two.
  delegates.Add(new ClientRenderDelegate());
}

}  // namespace client
