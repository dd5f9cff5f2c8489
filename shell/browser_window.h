// A window that hosts one browser inside a root window, as its root window uses it. The kinds of
// browser window are made through a factory that their own module installs; without one a root
// window has no browser and is only its native window.
#pragma once

#include <memory>
#include <string>

#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_request_context.h"
#include "platform/cef/cef_types.h"
#include "platform/cef/cef_values.h"
#include "platform/win/windef.h"
#include "shell/browser_window_delegate.h"
#include "shell/osr_renderer_settings.h"

namespace client {

class BrowserWindow {
 public:
  virtual ~BrowserWindow() = default;

  // Starts the browser's creation as a child of `parent_handle` (asynchronous).
  virtual void CreateBrowser(HWND parent_handle, const CefRect& rect,
                             const CefBrowserSettings& settings,
                             CefRefPtr<CefDictionaryValue> extra_info,
                             CefRefPtr<CefRequestContext> request_context) = 0;
  virtual void GetPopupConfig(HWND temp_handle, CefWindowInfo& window_info,
                              CefRefPtr<CefClient>& client, CefBrowserSettings& settings) = 0;
  virtual void ShowPopup(HWND parent_handle, int x, int y, size_t width, size_t height) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void SetBounds(int x, int y, size_t width, size_t height) = 0;
  virtual void SetFocus(bool focus) = 0;
  virtual void SetDeviceScaleFactor(float) {}
  virtual float GetDeviceScaleFactor() const { return 1.0f; }
  virtual HWND GetWindowHandle() const = 0;

  // The browser, or null before it is created and after it has closed.
  virtual CefRefPtr<CefBrowser> GetBrowser() const = 0;
  // The browser has begun to close.
  virtual bool IsClosing() const = 0;
};

// Makes the windowed browser window of a native root window; null when no kind is available.
using BrowserWindowFactory = std::unique_ptr<BrowserWindow> (*)(BrowserWindowDelegate* delegate,
                                                                bool with_controls,
                                                                const std::string& startup_url);
void SetBrowserWindowFactory(BrowserWindowFactory factory);
std::unique_ptr<BrowserWindow> CreateStdBrowserWindow(BrowserWindowDelegate* delegate,
                                                      bool with_controls,
                                                      const std::string& startup_url);

// Makes the off-screen browser window of a native root window whose configuration asks for
// windowless rendering; null when that kind is not available.
using OsrBrowserWindowFactory = std::unique_ptr<BrowserWindow> (*)(
    BrowserWindowDelegate* delegate, bool with_controls, const std::string& startup_url,
    const OsrRendererSettings& settings);
void SetOsrBrowserWindowFactory(OsrBrowserWindowFactory factory);
std::unique_ptr<BrowserWindow> CreateOsrBrowserWindow(BrowserWindowDelegate* delegate,
                                                      bool with_controls,
                                                      const std::string& startup_url,
                                                      const OsrRendererSettings& settings);

}  // namespace client
