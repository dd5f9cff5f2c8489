#include "lockdown/root_window_lockdown.h"

#include "config/permissive_mode.h"
#include "lockdown/blocking_page_front.h"
#include "lockdown/orvel_screen_manager.h"
#include "platform/cef/cef_logging.h"
#include "shell/main_message_loop.h"
#include "shell/root_window_manager.h"

std::vector<HWND> GetRootWindowHandles() {
  std::vector<HWND> handles;
  client::RootWindowManager* manager = client::CurrentRootWindowManager();
  if (!manager) return handles;
  for (const CefRefPtr<client::RootWindow>& window : manager->GetRootWindows()) {
    for (HWND handle : window->GetWindowHandles()) handles.push_back(handle);
  }
  return handles;
}

void LockDownNewRootWindow(HWND window) {
  const OrvelScreenManager* screen_manager = OrvelScreenManager::Current();
  if (!screen_manager || !window) return;
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE);
  // The main role is the run's first window's from the start of its making, and no other window
  // takes it, even after it has gone.
  const HWND main = GetMainWindowHandle();
  screen_manager->ApplySingleWindowForm(window, main && main == window);
  const bool strict = !ReadFlag(PermissiveModeFlag());
  // A window made in permissive mode starts without exclusion, as every window does.
  if (strict) SetCaptureAffinity(window, true);
  LOG(INFO) << "Root window [" << window << "] locked down; strict mode: " << strict;
}

void PutBackOverScreen(HWND window) {
  const OrvelScreenManager* screen_manager = OrvelScreenManager::Current();
  if (!screen_manager || !screen_manager->IsSingleWindow() || !window) return;
  // A minimised or maximised window is restored to its place by its own window.
  if (!IsWindow(window) || IsIconic(window) || IsZoomed(window)) return;
  // Putting it back moves it too: only a window off the screen is acted on.
  if (screen_manager->IsOverScreen(window)) return;
  LOG(WARNING) << "Root window [" << window << "] moved or sized off the screen; putting it back";
  const HWND main = GetMainWindowHandle();
  screen_manager->ApplySingleWindowForm(window, main && main == window);
}

bool SetRootWindowsCaptureAffinity(bool exclude) {
  const std::vector<HWND> windows = GetRootWindowHandles();
  if (windows.empty()) return SetCaptureAffinity(nullptr, exclude);  // logs the failure
  bool all = true;
  for (HWND window : windows) all = SetCaptureAffinity(window, exclude) && all;
  return all;
}

void OnRootWindowGone(bool main_window) {
  REQUIRE_MAIN_THREAD();
  // The main window going ends the program: the manager closes the others.
  if (main_window) return;
  client::RootWindowManager* manager = client::CurrentRootWindowManager();
  if (!OrvelScreenManager::Current() || !manager || manager->GetRootWindows().empty()) return;
  BringMainRootWindowToFrontLater();
}
