/*
 * Implements the renderer application by passing each render-process callback to a fixed set of
 * delegates, in the order they were added. The set is built once at construction, either from the
 * installed ShellDelegate or from the caller, and is const after that. Notification callbacks
 * reach every delegate, but GetLoadHandler and OnProcessMessageReceived stop at the first delegate
 * that answers. Every callback except GetLoadHandler checks that it runs on the renderer thread.
 */
#include "shell/renderer_process_app.h"

#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/shell_delegate.h"

namespace client {

RendererProcessApp::RendererProcessApp()
    : delegates_([] {
        RendererDelegateSet delegates;
        CreateDelegates(delegates);
        return delegates;
      }()) {}

// The set is used as given, and CreateDelegates is not called, so the ShellDelegate's delegates
// are not added.
RendererProcessApp::RendererProcessApp(RendererDelegateSet delegates)
    : delegates_(std::move(delegates)) {}

void RendererProcessApp::CreateDelegates(RendererDelegateSet& delegates) {
  if (ShellDelegate* shell = GetShellDelegate()) shell->CreateRendererDelegates(delegates);
}

void RendererProcessApp::OnWebKitInitialized() {
  CEF_REQUIRE_RENDERER_THREAD();
  for (const auto& delegate : delegates_)
    delegate->OnWebKitInitialized(this);
}

void RendererProcessApp::OnBrowserCreated(CefRefPtr<CefBrowser> browser,
                                          CefRefPtr<CefDictionaryValue> extra_info) {
  CEF_REQUIRE_RENDERER_THREAD();
  for (const auto& delegate : delegates_)
    delegate->OnBrowserCreated(this, browser, extra_info);
}

void RendererProcessApp::OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_RENDERER_THREAD();
  for (const auto& delegate : delegates_)
    delegate->OnBrowserDestroyed(this, browser);
}

// The first non-null handler wins, and later delegates are not asked. The result is null when no
// delegate offers a handler.
CefRefPtr<CefLoadHandler> RendererProcessApp::GetLoadHandler() {
  for (const auto& delegate : delegates_) {
    if (auto handler = delegate->GetLoadHandler(this))
      return handler;
  }
  return nullptr;
}

void RendererProcessApp::OnContextCreated(CefRefPtr<CefBrowser> browser,
                                          CefRefPtr<CefFrame> frame,
                                          CefRefPtr<CefV8Context> context) {
  CEF_REQUIRE_RENDERER_THREAD();
  for (const auto& delegate : delegates_)
    delegate->OnContextCreated(this, browser, frame, context);
}

void RendererProcessApp::OnContextReleased(CefRefPtr<CefBrowser> browser,
                                           CefRefPtr<CefFrame> frame,
                                           CefRefPtr<CefV8Context> context) {
  CEF_REQUIRE_RENDERER_THREAD();
  for (const auto& delegate : delegates_) {
    delegate->OnContextReleased(this, browser, frame, context);
  }
}

void RendererProcessApp::OnUncaughtException(CefRefPtr<CefBrowser> browser,
                                             CefRefPtr<CefFrame> frame,
                                             CefRefPtr<CefV8Context> context,
                                             CefRefPtr<CefV8Exception> exception,
                                             CefRefPtr<CefV8StackTrace> stack_trace) {
  CEF_REQUIRE_RENDERER_THREAD();
  for (const auto& delegate : delegates_) {
    // Every delegate sees the exception, and none of them can claim it.
    delegate->OnUncaughtException(this, browser, frame, context, exception, stack_trace);
  }
}

void RendererProcessApp::OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser,
                                              CefRefPtr<CefFrame> frame,
                                              CefRefPtr<CefDOMNode> node) {
  CEF_REQUIRE_RENDERER_THREAD();
  for (const auto& delegate : delegates_)
    delegate->OnFocusedNodeChanged(this, browser, frame, node);
}

bool RendererProcessApp::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                                  CefRefPtr<CefFrame> frame,
                                                  CefProcessId source_process,
                                                  CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_RENDERER_THREAD();
  for (const auto& delegate : delegates_) {
    // The first delegate that returns true consumes the message, and the rest never see it.
    // Returning false reports the message as unhandled to the engine.
    if (delegate->OnProcessMessageReceived(this, browser, frame, source_process, message)) {
      return true;
    }
  }
  return false;
}

}  // namespace client
