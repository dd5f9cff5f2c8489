// The root-window manager as the place where the blocked-process page is shown.
#include "lockdown/blocking_page_front.h"
#include "lockdown/orvel_process_detector.h"
#include "shell/root_window_manager.h"

namespace {

class RootWindowManagerHost : public BlockedProcessPageHost {
 public:
  // The test's window, whichever window is active: the page replaces the test the student sees.
  CefRefPtr<CefBrowser> GetActiveBrowser() override {
    client::RootWindowManager* manager = client::CurrentRootWindowManager();
    CefRefPtr<client::RootWindow> window = manager ? manager->GetMainRootWindow() : nullptr;
    return window ? window->GetBrowser() : nullptr;
  }
  void BringPageWindowToFront() override { BringMainRootWindowToFront(); }
};

}  // namespace

BlockedProcessPageHost* DefaultBlockedProcessPageHost() {
  static RootWindowManagerHost* const host = new RootWindowManagerHost();
  return host;
}
