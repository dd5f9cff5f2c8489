// The browser application's part of the engine settings: the message-loop mode. Kept apart from
// the application object, so that reading settings does not pull in its delegates.
#include "shell/browser_process_app.h"

namespace client {

void BrowserProcessApp::PopulateSettings(CefRefPtr<CefCommandLine> command_line,
                                         CefSettings& settings) {
  settings.multi_threaded_message_loop = command_line->HasSwitch("multi-threaded-message-loop");
  if (!settings.multi_threaded_message_loop) {
    settings.external_message_pump = command_line->HasSwitch("external-message-pump");
  }
  // No additional cookieable schemes: cookieable_schemes_list stays as it is.
}

}  // namespace client
