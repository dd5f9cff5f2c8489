// The renderer side of the wrapper's query router. The simulated pages define no query functions,
// so no query is ever pending here: the router recognises the browser's answers ("<query
// function>Msg") and cancels ("<cancel function>Msg") as its own and drops them, and leaves every
// other message to the caller.
#include <string>

#include "platform/cef/wrapper/cef_helpers.h"
#include "platform/cef/wrapper/cef_message_router.h"

namespace {

class MessageRouterRendererSide : public CefMessageRouterRendererSide {
 public:
  explicit MessageRouterRendererSide(const CefMessageRouterConfig& config)
      : query_message_(config.js_query_function.ToString() + "Msg"),
        cancel_message_(config.js_cancel_function.ToString() + "Msg") {}

  void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                        CefRefPtr<CefV8Context>) override {
    CEF_REQUIRE_RENDERER_THREAD();
  }
  void OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                         CefRefPtr<CefV8Context>) override {
    CEF_REQUIRE_RENDERER_THREAD();
  }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefProcessId,
                                CefRefPtr<CefProcessMessage> message) override {
    CEF_REQUIRE_RENDERER_THREAD();
    if (!message) return false;
    const std::string name = message->GetName().ToString();
    return name == query_message_ || name == cancel_message_;
  }

 private:
  const std::string query_message_;
  const std::string cancel_message_;

  IMPLEMENT_REFCOUNTING(MessageRouterRendererSide);
};

}  // namespace

CefRefPtr<CefMessageRouterRendererSide> CefMessageRouterRendererSide::Create(
    const CefMessageRouterConfig& config) {
  return new MessageRouterRendererSide(config);
}
