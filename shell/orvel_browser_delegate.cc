#include "shell/orvel_browser_delegate.h"

#include "shell/orvel_command_line_win.h"

namespace client {

void OrvelBrowserDelegate::OnBeforeCommandLineProcessing(CefRefPtr<BrowserProcessApp> /*app*/,
                                                         CefRefPtr<CefCommandLine> command_line) {
  for (const auto& [name, value] : GetCommandLineSwitches()) {
    if (value.empty()) {
      command_line->AppendSwitch(name);
    } else {
      command_line->AppendSwitchWithValue(name, value);
    }
  }
}

}  // namespace client
