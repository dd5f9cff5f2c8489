// The browser application's delegates.
#pragma once

#include "shell/browser_process_app.h"

namespace client {

// Adds the browser application's delegates, in their order: the engine switches
// (OrvelBrowserDelegate), then the autofill disabler.
void CreateBrowserDelegates(BrowserDelegateSet& delegates);

}  // namespace client
