/*
 * Keeps the two process-wide factories for browser windows and forwards creation requests to them.
 * Each factory is an atomic function pointer, so it can be installed on one thread and used on
 * another. A later install replaces the earlier factory, and installing null removes it.
 */
#include <atomic>

#include "shell/browser_window.h"

namespace client {

namespace {
std::atomic<BrowserWindowFactory> g_factory{nullptr};
std::atomic<OsrBrowserWindowFactory> g_osr_factory{nullptr};
}  // namespace

void SetBrowserWindowFactory(BrowserWindowFactory factory) { g_factory.store(factory); }

std::unique_ptr<BrowserWindow> CreateStdBrowserWindow(BrowserWindowDelegate* delegate,
                                                      bool with_controls,
                                                      const std::string& startup_url) {
  BrowserWindowFactory factory = g_factory.load();
  // Loaded once into a local, so the check and the call use the same pointer even while another
  // thread installs a factory.
  return factory ? factory(delegate, with_controls, startup_url) : nullptr;
}

void SetOsrBrowserWindowFactory(OsrBrowserWindowFactory factory) { g_osr_factory.store(factory); }

std::unique_ptr<BrowserWindow> CreateOsrBrowserWindow(BrowserWindowDelegate* delegate,
                                                      bool with_controls,
                                                      const std::string& startup_url,
                                                      const OsrRendererSettings& settings) {
  OsrBrowserWindowFactory factory = g_osr_factory.load();
  // Null here leaves the root window without an off-screen browser.
  return factory ? factory(delegate, with_controls, startup_url, settings) : nullptr;
}

}  // namespace client
