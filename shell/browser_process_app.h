// The browser process's application object: forwards the engine's browser-process callbacks to
// its delegates.
#pragma once

#include "platform/cef/cef_app.h"
#include "shell/process_app.h"

namespace client {

class BrowserProcessApp;

// What a delegate of the browser application receives; each operation gets the application
// first. The defaults do nothing.
class BrowserProcessDelegate : public virtual CefBaseRefCounted {
 public:
  virtual void OnBeforeCommandLineProcessing(CefRefPtr<BrowserProcessApp> /*app*/,
                                             CefRefPtr<CefCommandLine> /*command_line*/) {}
  virtual void OnRegisterCustomPreferences(CefRefPtr<BrowserProcessApp> /*app*/,
                                           cef_preferences_type_t /*type*/,
                                           CefPreferenceRegistrar* /*registrar*/) {}
  virtual void OnContextInitialized(CefRefPtr<BrowserProcessApp> /*app*/) {}
  virtual bool OnAlreadyRunningAppRelaunch(CefRefPtr<BrowserProcessApp> /*app*/,
                                           CefRefPtr<CefCommandLine> /*command_line*/,
                                           const CefString& /*current_directory*/) {
    return false;
  }
  virtual CefRefPtr<CefClient> GetDefaultClient(CefRefPtr<BrowserProcessApp> /*app*/) {
    return nullptr;
  }
};

using BrowserDelegateSet = DelegateSet<BrowserProcessDelegate>;

class BrowserProcessApp : public ProcessApp, public CefBrowserProcessHandler {
 public:
  // With the product's delegates (the installed ShellDelegate's; none without one).
  BrowserProcessApp();
  // With the given delegates only.
  explicit BrowserProcessApp(BrowserDelegateSet delegates);

  // The two message-loop flags from the command line.
  static void PopulateSettings(CefRefPtr<CefCommandLine> command_line, CefSettings& settings);

  // CefApp:
  void OnBeforeCommandLineProcessing(const CefString& process_type,
                                     CefRefPtr<CefCommandLine> command_line) override;
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }

  // CefBrowserProcessHandler:
  void OnRegisterCustomPreferences(cef_preferences_type_t type,
                                   CefPreferenceRegistrar* registrar) override;
  void OnContextInitialized() override;
  void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> command_line) override;
  bool OnAlreadyRunningAppRelaunch(CefRefPtr<CefCommandLine> command_line,
                                   const CefString& current_directory) override;
  void OnScheduleMessagePumpWork(int64_t delay_ms) override;
  CefRefPtr<CefClient> GetDefaultClient() override;
  CefRefPtr<CefRequestContextHandler> GetDefaultRequestContextHandler() override;

 private:
  const BrowserDelegateSet delegates_;

  IMPLEMENT_REFCOUNTING(BrowserProcessApp);
};

}  // namespace client
