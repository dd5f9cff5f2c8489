/*
 * Decides a process's role from its "type" switch, and gives ProcessApp engine hooks that add no
 * switch and register no scheme.
 */
#include "shell/process_app.h"

namespace client {

ProcessType GetProcessType(CefRefPtr<CefCommandLine> command_line) {
  if (!command_line->HasSwitch("type"))
    return BrowserProcess;
  // Only the exact value "renderer" counts as a renderer; every other value is OtherProcess.
  if (command_line->GetSwitchValue("type").ToString() == "renderer")
    return RendererProcess;
  return OtherProcess;
}

void ProcessApp::OnBeforeCommandLineProcessing(const CefString& /*process_type*/,
                                               CefRefPtr<CefCommandLine> /*command_line*/) {}

void ProcessApp::OnRegisterCustomSchemes(CefSchemeRegistrar* /*registrar*/) {}

}  // namespace client
