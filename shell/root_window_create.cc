// The kinds of root window: the native window, or the Views window with "use-views".
#include <atomic>

#include "hosting/views/root_window_views.h"
#include "shell/root_window.h"
#include "shell/root_window_win.h"

namespace client {

namespace {
std::atomic<RootWindowFactory> g_factory{nullptr};
}  // namespace

void SetRootWindowFactoryForTesting(RootWindowFactory factory) { g_factory.store(factory); }

CefRefPtr<RootWindow> RootWindow::Create(bool use_views, bool use_alloy_style) {
  if (RootWindowFactory factory = g_factory.load()) return factory(use_views, use_alloy_style);
  if (use_views) return new RootWindowViews(use_alloy_style);
  return new RootWindowWin(use_alloy_style);
}

}  // namespace client
