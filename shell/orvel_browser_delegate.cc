/*
 * Feeds the product's switch list into the engine's command line before the engine reads it, and
 * adds the window-restore preference only when the engine registers its global preferences.
 * Neither hook uses the app argument.
 */
#include "shell/orvel_browser_delegate.h"

#include "shell/orvel_command_line_win.h"
#include "shell/window_restore_prefs.h"

namespace client {

void OrvelBrowserDelegate::OnBeforeCommandLineProcessing(CefRefPtr<BrowserProcessApp> /*app*/,
                                                         CefRefPtr<CefCommandLine> command_line) {
  for (const auto& [name, value] : GetCommandLineSwitches()) {
    // An empty value marks a switch that takes no value, so it is appended bare.
    if (value.empty()) {
      command_line->AppendSwitch(name);
    } else {
      command_line->AppendSwitchWithValue(name, value);
    }
  }
}

void OrvelBrowserDelegate::OnRegisterCustomPreferences(CefRefPtr<BrowserProcessApp> /*app*/,
                                                       cef_preferences_type_t type,
                                                       CefPreferenceRegistrar* registrar) {
  if (type == CEF_PREFERENCES_TYPE_GLOBAL) RegisterWindowRestorePreference(registrar);
}

}  // namespace client
