// Root windows by kind: the program's kinds when installed (startup/), else the native window.
#include <atomic>

#include "shell/root_window.h"
#include "shell/root_window_win.h"
#include "shell/shell_delegate.h"

namespace client {

namespace {
std::atomic<RootWindowFactory> g_factory{nullptr};
}  // namespace

void SetRootWindowFactoryForTesting(RootWindowFactory factory) { g_factory.store(factory); }

CefRefPtr<RootWindow> RootWindow::Create(bool use_views, bool use_alloy_style) {
  if (RootWindowFactory factory = g_factory.load()) return factory(use_views, use_alloy_style);
  if (ShellDelegate* delegate = GetShellDelegate())
    return delegate->CreateRootWindow(use_views, use_alloy_style);
  return new RootWindowWin(use_alloy_style);
}

}  // namespace client
