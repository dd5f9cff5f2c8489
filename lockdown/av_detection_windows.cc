// The root-window manager as the place where a capture or game-bar detection shows itself.
#include "lockdown/orvel_av_capture_manager.h"
#include "shell/main_context.h"
#include "shell/root_window_manager.h"

namespace {

client::RootWindowManager* GetManager() {
  client::MainContext* context = client::MainContext::Get();
  return context ? context->GetRootWindowManager() : nullptr;
}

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
  void CloseAllWindows(bool force) override {
    if (client::RootWindowManager* manager = GetManager()) manager->CloseAllWindows(force);
  }

 private:
  // The test's window, whichever window is active: the blocking page replaces the test the
  // student sees.
  static CefRefPtr<client::RootWindow> ActiveWindow() {
    client::RootWindowManager* manager = GetManager();
    return manager ? manager->GetMainRootWindow() : nullptr;
  }
};

}  // namespace

AVDetectionWindows* DefaultAVDetectionWindows() {
  static RootWindowManagerWindows* const windows = new RootWindowManagerWindows();
  return windows;
}
