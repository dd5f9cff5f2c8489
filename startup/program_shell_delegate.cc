/*
 * Answers the shell core's questions for this program by passing each one to the matching
 * lock-down, bridge, client or test helper; it keeps no state of its own.
 * InstallProgramShellDelegate makes one instance and hands it to SetShellDelegate, and RunMain
 * calls it first.
 */
#include "startup/program_shell_delegate.h"

#include "bridge/client_render_delegate.h"
#include "bridge/orvel_render_delegate.h"
#include "client/default_client_handler.h"
#include "client/test_runner.h"
#include "hosting/views/root_window_views.h"
#include "lockdown/blocking_page_front.h"
#include "lockdown/orvel_screen_manager.h"
#include "lockdown/orvel_window_forms.h"
#include "lockdown/root_window_lockdown.h"
#include "shell/root_window_win.h"
#include "startup/browser_delegates.h"

namespace client {

CefRefPtr<RootWindow> ProgramShellDelegate::CreateRootWindow(bool use_views, bool use_alloy_style) {
  // Views root windows when use_views is set, otherwise the Win32 root window; both receive the
  // alloy-style flag.
  if (use_views) return new RootWindowViews(use_alloy_style);
  return new RootWindowWin(use_alloy_style);
}

void ProgramShellDelegate::CreateBrowserDelegates(BrowserDelegateSet& delegates) {
  client::CreateBrowserDelegates(delegates);
}

void ProgramShellDelegate::CreateRendererDelegates(RendererDelegateSet& delegates) {
  AddClientRenderDelegate(delegates);
  AddOrvelRenderDelegate(delegates);
}

void ProgramShellDelegate::UseDefaultClient(CefRefPtr<CefClient>& client, bool use_alloy_style) {
  // Replaces the client with a new DefaultClientHandler only when GetForClient finds none for it.
  if (!DefaultClientHandler::GetForClient(client)) client = new DefaultClientHandler(use_alloy_style);
}

void ProgramShellDelegate::RunTest(CefRefPtr<CefBrowser> browser, int test_id) {
  client::RunTest(browser, test_id);
}

std::string ProgramShellDelegate::MakeTestUrl(const std::string& path) {
  return client::MakeTestUrl(path);
}

void ProgramShellDelegate::LockDownRootWindow(HWND window) {
  LockDownNewRootWindow(window);
}

bool ProgramShellDelegate::IsSingleWindowMode() {
  const OrvelScreenManager* screen_manager = OrvelScreenManager::Current();
  // When there is no current screen manager, the answer is false.
  return screen_manager && screen_manager->IsSingleWindow();
}

bool ProgramShellDelegate::KeepsCoveringScreen(HWND window) {
  // A null window is false before its style is read; otherwise it must be single-window mode and
  // the window's current style must pass IsCoverScreenForm.
  return window && IsSingleWindowMode() &&
         orvel_window_forms::IsCoverScreenForm(
             static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)));
}

void ProgramShellDelegate::RestoreCoveringForm(HWND window) {
  // Does nothing unless KeepsCoveringScreen holds, so it can be called for any window.
  if (KeepsCoveringScreen(window)) PutBackOverScreen(window);
}

void ProgramShellDelegate::OnRootWindowActivated(RootWindow* root_window) {
  KeepBlockingPageInFront(root_window);
}

void ProgramShellDelegate::OnRootWindowDestroyed(bool main_window) {
  OnRootWindowGone(main_window);
}

void InstallProgramShellDelegate() {
  // The static is made on the first call and never deleted; later calls pass the same pointer to
  // SetShellDelegate again.
  static ProgramShellDelegate* const delegate = new ProgramShellDelegate();
  SetShellDelegate(delegate);
}

}  // namespace client
