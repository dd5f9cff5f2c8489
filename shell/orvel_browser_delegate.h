// The browser application's delegate that gives the engine the product's switches.
#pragma once

#include "shell/browser_process_app.h"

namespace client {

class OrvelBrowserDelegate : public BrowserProcessDelegate {
 public:
  OrvelBrowserDelegate() = default;

  // Appends every switch of GetCommandLineSwitches, in order. A switch given by the user is
  // replaced by the product's value.
  void OnBeforeCommandLineProcessing(CefRefPtr<BrowserProcessApp> app,
                                     CefRefPtr<CefCommandLine> command_line) override;
  // Registers the window-restore preference with the global preferences, so that a window's
  // placement can be kept for the later windows of the run.
  void OnRegisterCustomPreferences(CefRefPtr<BrowserProcessApp> app, cef_preferences_type_t type,
                                   CefPreferenceRegistrar* registrar) override;

 private:
  IMPLEMENT_REFCOUNTING(OrvelBrowserDelegate);
};

}  // namespace client
