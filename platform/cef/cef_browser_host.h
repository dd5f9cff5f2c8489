// The browser's host: the browser-process side of a browser.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_client.h"
#include "platform/win/windef.h"

class CefRequestContext;

class CefBrowserHost : public virtual CefBaseRefCounted {
 public:
  // A browser of this process by its identifier, or null.
  static CefRefPtr<CefBrowser> GetBrowserByIdentifier(int browser_id);

  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  virtual CefRefPtr<CefClient> GetClient() = 0;
  virtual CefRefPtr<CefRequestContext> GetRequestContext() = 0;
  virtual HWND GetWindowHandle() = 0;
  // Asks the browser to close (`force_close`: without asking the page).
  virtual void CloseBrowser(bool force_close) = 0;
  // True when the browser may close now.
  virtual bool TryCloseBrowser() = 0;
};
