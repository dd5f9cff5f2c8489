// The kinds of root window: the native window, or the Views window when asked for and present.
#include <atomic>

#include "platform/cef/cef_logging.h"
#include "shell/root_window.h"
#include "shell/root_window_win.h"

namespace client {

namespace {
std::atomic<RootWindowFactory> g_factory{nullptr};
}  // namespace

void SetRootWindowFactoryForTesting(RootWindowFactory factory) { g_factory.store(factory); }

CefRefPtr<RootWindow> RootWindow::Create(bool use_views, bool use_alloy_style) {
  if (RootWindowFactory factory = g_factory.load()) return factory(use_views, use_alloy_style);
  if (!use_views) return new RootWindowWin(use_alloy_style);
  LOG(ERROR) << "No Views root window is available in this build";
  return nullptr;
}

}  // namespace client
