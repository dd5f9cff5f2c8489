// The browser application's delegates, in the order they are called.
#include "startup/browser_delegates.h"

#include "client/orvel_autofill_disabler.h"
#include "shell/orvel_browser_delegate.h"

namespace client {

void CreateBrowserDelegates(BrowserDelegateSet& delegates) {
  delegates.Add(new OrvelBrowserDelegate());
  AddAutofillDisabler(delegates);
}

}  // namespace client
