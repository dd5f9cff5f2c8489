// A renderer process's application object: forwards the engine's render-process callbacks to its
// delegates.
#pragma once

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_dom.h"
#include "platform/cef/cef_load_handler.h"
#include "platform/cef/cef_v8.h"
#include "shell/process_app.h"

namespace client {

class RendererProcessApp;

// What a delegate of the renderer application receives; each operation gets the application
// first. The defaults do nothing.
class RendererProcessDelegate : public virtual CefBaseRefCounted {
 public:
  virtual void OnWebKitInitialized(CefRefPtr<RendererProcessApp> /*app*/) {}
  virtual void OnBrowserCreated(CefRefPtr<RendererProcessApp> /*app*/,
                                CefRefPtr<CefBrowser> /*browser*/,
                                CefRefPtr<CefDictionaryValue> /*extra_info*/) {}
  virtual void OnBrowserDestroyed(CefRefPtr<RendererProcessApp> /*app*/,
                                  CefRefPtr<CefBrowser> /*browser*/) {}
  virtual CefRefPtr<CefLoadHandler> GetLoadHandler(CefRefPtr<RendererProcessApp> /*app*/) {
    return nullptr;
  }
  virtual void OnContextCreated(CefRefPtr<RendererProcessApp> /*app*/,
                                CefRefPtr<CefBrowser> /*browser*/,
                                CefRefPtr<CefFrame> /*frame*/,
                                CefRefPtr<CefV8Context> /*context*/) {}
  virtual void OnContextReleased(CefRefPtr<RendererProcessApp> /*app*/,
                                 CefRefPtr<CefBrowser> /*browser*/,
                                 CefRefPtr<CefFrame> /*frame*/,
                                 CefRefPtr<CefV8Context> /*context*/) {}
  virtual void OnUncaughtException(CefRefPtr<RendererProcessApp> /*app*/,
                                   CefRefPtr<CefBrowser> /*browser*/,
                                   CefRefPtr<CefFrame> /*frame*/,
                                   CefRefPtr<CefV8Context> /*context*/,
                                   CefRefPtr<CefV8Exception> /*exception*/,
                                   CefRefPtr<CefV8StackTrace> /*stack_trace*/) {}
  virtual void OnFocusedNodeChanged(CefRefPtr<RendererProcessApp> /*app*/,
                                    CefRefPtr<CefBrowser> /*browser*/,
                                    CefRefPtr<CefFrame> /*frame*/,
                                    CefRefPtr<CefDOMNode> /*node*/) {}
  // True when the delegate handled the message.
  virtual bool OnProcessMessageReceived(CefRefPtr<RendererProcessApp> /*app*/,
                                        CefRefPtr<CefBrowser> /*browser*/,
                                        CefRefPtr<CefFrame> /*frame*/,
                                        CefProcessId /*source_process*/,
                                        CefRefPtr<CefProcessMessage> /*message*/) {
    return false;
  }
};

using RendererDelegateSet = DelegateSet<RendererProcessDelegate>;

class RendererProcessApp : public ProcessApp, public CefRenderProcessHandler {
 public:
  // With the product's delegates (CreateDelegates).
  RendererProcessApp();
  // With the given delegates only.
  explicit RendererProcessApp(RendererDelegateSet delegates);

  // Adds the renderer application's delegates, in their order: the installed ShellDelegate's,
  // none without one.
  static void CreateDelegates(RendererDelegateSet& delegates);

  // CefApp:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }

  // CefRenderProcessHandler:
  void OnWebKitInitialized() override;
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefDictionaryValue> extra_info) override;
  void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) override;
  CefRefPtr<CefLoadHandler> GetLoadHandler() override;
  void OnContextCreated(CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  void OnContextReleased(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override;
  void OnUncaughtException(CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefV8Context> context,
                           CefRefPtr<CefV8Exception> exception,
                           CefRefPtr<CefV8StackTrace> stack_trace) override;
  void OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser,
                            CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefDOMNode> node) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

 private:
  const RendererDelegateSet delegates_;

  IMPLEMENT_REFCOUNTING(RendererProcessApp);
};

}  // namespace client
