/*
 * Renderer side of the page bridge. At WebKit start it creates the configuration store and sets up
 * a trigger handler. For every new script context it runs the marking script in that frame, and
 * when the context is the main frame's it asks the browser for the configuration. Messages from
 * the browser carry either a log record, which goes into the log proxy buffer, or a configuration
 * text, which must parse as a JSON object before the store applies it. An exception while handling
 * either message is logged and the message counts as not handled.
 */
#include "bridge/orvel_render_delegate.h"

#include <exception>
#include <string>

#include <json/value.h>

#include "bridge/trigger_handler.h"
#include "common/page_bridge.h"
#include "config/json_text_parse.h"
#include "config/log_proxy_appender.h"
#include "config/orvel_configuration.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_process_message.h"
#include "platform/cef/cef_values.h"
#include "platform/cef/wrapper/cef_helpers.h"

namespace client {

namespace {

// A missing or non-string argument becomes an empty string instead of failing. A log record whose
// level has the wrong type is still added, with an empty level.
std::string StringArgument(CefRefPtr<CefListValue> arguments, size_t index) {
  if (arguments->GetType(index) != VTYPE_STRING) return "";
  return arguments->GetString(index).ToString();
}

// The browser's configuration text applied to the renderer's copy. A text that is not a JSON
// object is refused before the store sees it, so the copy (its text included) stays as it was.
void ApplyBrowserConfiguration(const std::string& text) {
  Json::Value root;
  std::string errors;
  // This parse is only a check: Apply is given the original text, not `root`.
  if (!ParseJsonText(text, &root, &errors) || !root.isObject()) {
    // Only the size is logged, so a malformed text's content never reaches the log.
    LOG(ERROR) << "Configuration from the browser not applied (" << text.size()
               << " bytes that are not a JSON object)";
    return;
  }
  try {
    // An exception from Apply is logged here and not passed on to the caller.
    OrvelConfiguration::Instance().Apply(text);
  } catch (const std::exception& e) {
    LOG(ERROR) << "Configuration from the browser not applied: " << e.what();
  }
}

}  // namespace

void OrvelRenderDelegate::OnWebKitInitialized(CefRefPtr<RendererProcessApp> /*app*/) {
  CEF_REQUIRE_RENDERER_THREAD();
  // Creates the configuration singleton before any page script or browser message can use it.
  OrvelConfiguration::Instance();
  CefRefPtr<TriggerHandler> handler = new TriggerHandler();
  // After setup returns, this function keeps no reference of its own to the handler.
  handler->setup();
}

void OrvelRenderDelegate::OnContextCreated(CefRefPtr<RendererProcessApp> /*app*/,
                                           CefRefPtr<CefBrowser> browser,
                                           CefRefPtr<CefFrame> frame,
                                           CefRefPtr<CefV8Context> /*context*/) {
  CEF_REQUIRE_RENDERER_THREAD();
  if (!frame) return;
  // Every frame, main or child, gets the marking script, with the frame's own address as the
  // script's source.
  frame->ExecuteJavaScript(PageBridge::MarkContextScript(), frame->GetURL(), 0);
  // Only a main-frame context sends the request, so child frames never ask for configuration.
  if (!frame->IsMain() || !browser) return;
  CefRefPtr<CefFrame> main_frame = browser->GetMainFrame();
  if (!main_frame) return;
  // The request carries no arguments. A configuration text arriving from the browser is handled
  // below as the configuration message.
  main_frame->SendProcessMessage(PID_BROWSER,
                                 CefProcessMessage::Create(PageBridge::kMessageGetConfiguration));
}

bool OrvelRenderDelegate::OnProcessMessageReceived(CefRefPtr<RendererProcessApp> /*app*/,
                                                   CefRefPtr<CefBrowser> /*browser*/,
                                                   CefRefPtr<CefFrame> /*frame*/,
                                                   CefProcessId /*source_process*/,
                                                   CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_RENDERER_THREAD();
  if (!message) return false;
  try {
    const std::string name = message->GetName().ToString();
    CefRefPtr<CefListValue> arguments = message->GetArgumentList();
    // A message with no argument list counts as having zero arguments, so neither branch matches.
    const size_t count = arguments ? arguments->GetSize() : 0;
    // Exactly two arguments are needed, level then line; a message with three arguments is not
    // handled.
    if (name == PageBridge::kMessageAddLogAppender && count == 2) {
      LogProxyAppender::AddLogEntry(StringArgument(arguments, 0), StringArgument(arguments, 1));
      return true;
    }
    if (name == PageBridge::kMessageSetConfiguration && count == 1) {
      ApplyBrowserConfiguration(StringArgument(arguments, 0));
      // Reported as handled even when the text was refused as not a JSON object.
      return true;
    }
  } catch (const std::exception& e) {
    LOG(ERROR) << "Process message from the browser failed: " << e.what();
  }
  return false;
}

void AddOrvelRenderDelegate(RendererDelegateSet& delegates) {
  delegates.Add(new OrvelRenderDelegate());
}

}  // namespace client
