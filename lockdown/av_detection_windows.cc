// The root-window manager as the place where a capture or game-bar detection shows itself.
#include "lockdown/blocking_page_front.h"
#include "lockdown/orvel_av_capture_manager.h"
#include "shell/root_window_manager.h"

namespace {

class RootWindowManagerWindows : public AVDetectionWindows {
 public:
  CefRefPtr<CefBrowser> GetActiveBrowser() override {
    CefRefPtr<client::RootWindow> window = ActiveWindow();
    return window ? window->GetBrowser() : nullptr;
  }
  HWND GetActiveWindowHandle() override {
    CefRefPtr<client::RootWindow> window = ActiveWindow();
    return window ? window->GetWindowHandle() : nullptr;
  }
  void BringPageWindowToFront() override { BringMainRootWindowToFront(); }
  void CloseAllWindows(bool force) override {
    if (client::RootWindowManager* manager = client::CurrentRootWindowManager()) manager->CloseAllWindows(force);
  }

 private:
  // The test's window, whichever window is active: the blocking page replaces the test the
  // student sees.
  static CefRefPtr<client::RootWindow> ActiveWindow() {
    client::RootWindowManager* manager = client::CurrentRootWindowManager();
    return manager ? manager->GetMainRootWindow() : nullptr;
  }
};

}  // namespace

AVDetectionWindows* DefaultAVDetectionWindows() {
  static RootWindowManagerWindows* const windows = new RootWindowManagerWindows();
  return windows;
}
