// What the shell's core asks of the program above it: the kinds of root window (window kinds live
// in hosting/), the delegates of the process applications (client/, bridge/), the client of a
// pop-up left to the engine and the developer test commands and pages (client/). The program installs its
// implementation at start-up (startup/), before it makes an application object or a window.
#pragma once

#include <string>

#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_client.h"
#include "platform/win/windows.h"
#include "shell/browser_process_app.h"
#include "shell/renderer_process_app.h"
#include "shell/root_window.h"

namespace client {

class ShellDelegate {
 public:
  virtual ~ShellDelegate() = default;

  // A root window of the kind asked for: the Views window with `use_views`, else the native one.
  virtual CefRefPtr<RootWindow> CreateRootWindow(bool use_views, bool use_alloy_style) = 0;
  // The browser and the renderer applications' delegates, added in their order.
  virtual void CreateBrowserDelegates(BrowserDelegateSet& delegates) = 0;
  virtual void CreateRendererDelegates(RendererDelegateSet& delegates) = 0;
  // For a pop-up left to the engine's own handling: replaces `client` by a new default client
  // handler for `use_alloy_style` unless it is one already.
  virtual void UseDefaultClient(CefRefPtr<CefClient>& client, bool use_alloy_style) = 0;
  // The developer test command `test_id` on `browser` (may be null).
  virtual void RunTest(CefRefPtr<CefBrowser> browser, int test_id) = 0;
  // The address of the developer test page `path` under the test origin.
  virtual std::string MakeTestUrl(const std::string& path) = 0;
  // Puts a root window that was just made inside the lockdown (a native one before it is shown).
  virtual void LockDownRootWindow(HWND window) = 0;
  // True while single-window mode keeps every root window full-screen (none may be minimised).
  virtual bool IsSingleWindowMode() { return false; }
  // True while single-window mode keeps `window` (a root window's top-level window) in its form
  // over the whole screen: nothing may maximise it then. False once the program itself gave it
  // another form (the updater's captioned maximised one). False by default.
  virtual bool KeepsCoveringScreen(HWND /*window*/) { return false; }
  // Gives `window`, while it keeps covering the screen (KeepsCoveringScreen), its form over the
  // screen again when it was moved or sized off it; nothing when it is in its place (main loop's
  // thread). Nothing by default.
  virtual void RestoreCoveringForm(HWND /*window*/) {}
  // A root window became the active one (main loop's thread). Nothing by default.
  virtual void OnRootWindowActivated(RootWindow* /*root_window*/) {}
  // A root window has gone; `main_window` when it was the main one, the run's first (main loop's
  // thread). Nothing by default.
  virtual void OnRootWindowDestroyed(bool /*main_window*/) {}
};

// Installs the program's delegate (not owned; it lives until the process ends); null removes it.
// Without one, root windows are native, the process applications have no delegates, pop-ups left
// to the engine keep their client and test commands do nothing.
void SetShellDelegate(ShellDelegate* delegate);
// The installed delegate, or null.
ShellDelegate* GetShellDelegate();

}  // namespace client
