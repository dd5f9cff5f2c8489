#include <atomic>

#include "shell/browser_window.h"

namespace client {

namespace {
std::atomic<BrowserWindowFactory> g_factory{nullptr};
}  // namespace

void SetBrowserWindowFactory(BrowserWindowFactory factory) { g_factory.store(factory); }

std::unique_ptr<BrowserWindow> CreateStdBrowserWindow(BrowserWindowDelegate* delegate,
                                                      bool with_controls,
                                                      const std::string& startup_url) {
  BrowserWindowFactory factory = g_factory.load();
  return factory ? factory(delegate, with_controls, startup_url) : nullptr;
}

}  // namespace client
