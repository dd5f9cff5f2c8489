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

 private:
  IMPLEMENT_REFCOUNTING(OrvelBrowserDelegate);
};

}  // namespace client
