// The program's answers to the shell's core: root windows by kind, the process applications'
// delegates, the default client handler of pop-ups left to the engine, the test runner.
#pragma once

#include "shell/shell_delegate.h"

namespace client {

class ProgramShellDelegate : public ShellDelegate {
 public:
  CefRefPtr<RootWindow> CreateRootWindow(bool use_views, bool use_alloy_style) override;
  void CreateBrowserDelegates(BrowserDelegateSet& delegates) override;
  void CreateRendererDelegates(RendererDelegateSet& delegates) override;
  void UseDefaultClient(CefRefPtr<CefClient>& client, bool use_alloy_style) override;
  void RunTest(CefRefPtr<CefBrowser> browser, int test_id) override;
  std::string MakeTestUrl(const std::string& path) override;
  void LockDownRootWindow(HWND window) override;
  bool IsSingleWindowMode() override;
  bool KeepsCoveringScreen(HWND window) override;
  void RestoreCoveringForm(HWND window) override;
  void OnRootWindowActivated(RootWindow* root_window) override;
  void OnRootWindowDestroyed(bool main_window) override;
};

// Installs one ProgramShellDelegate for the process (SetShellDelegate); again is harmless.
void InstallProgramShellDelegate();

}  // namespace client
