// The browser application's delegates, in the order they are called.
#include "client/orvel_autofill_disabler.h"
#include "shell/browser_process_app.h"
#include "shell/orvel_browser_delegate.h"

namespace client {

void CreateBrowserDelegates(BrowserDelegateSet& delegates) {
  delegates.Add(new OrvelBrowserDelegate());
  AddAutofillDisabler(delegates);
}

}  // namespace client
