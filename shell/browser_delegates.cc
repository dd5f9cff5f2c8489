// The browser application's delegates, in the order they are called.
#include "shell/browser_process_app.h"
#include "shell/orvel_browser_delegate.h"

namespace client {

void CreateBrowserDelegates(BrowserDelegateSet& delegates) {
  delegates.Add(new OrvelBrowserDelegate());
  // The autofill disabler joins here, after the switches, once the client's preference handling
  // is built.
}

}  // namespace client
