// The kinds of root window. The native window and the Views window are built in their own
// modules; until one is linked in, Create reports it and makes nothing.
#include <atomic>

#include "platform/cef/cef_logging.h"
#include "shell/root_window.h"

namespace client {

namespace {
std::atomic<RootWindowFactory> g_factory{nullptr};
}  // namespace

void SetRootWindowFactoryForTesting(RootWindowFactory factory) { g_factory.store(factory); }

CefRefPtr<RootWindow> RootWindow::Create(bool use_views, bool use_alloy_style) {
  if (RootWindowFactory factory = g_factory.load()) return factory(use_views, use_alloy_style);
  LOG(ERROR) << "No " << (use_views ? "Views" : "native")
             << " root window is available in this build";
  return nullptr;
}

}  // namespace client
