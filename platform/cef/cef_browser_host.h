// The browser's host: the browser-process side of a browser.
#pragma once

#include <cstdint>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_image.h"
#include "platform/cef/cef_navigation_entry.h"
#include "platform/cef/cef_request_context.h"
#include "platform/cef/cef_types.h"
#include "platform/cef/cef_values.h"
#include "platform/win/windef.h"


// Receives the result of DownloadImage, on the UI thread.
class CefDownloadImageCallback : public virtual CefBaseRefCounted {
 public:
  // `image` is null when the download failed or gave no image.
  virtual void OnDownloadImageFinished(const CefString& image_url, int http_status_code,
                                       CefRefPtr<CefImage> image) = 0;
};

class CefBrowserHost : public virtual CefBaseRefCounted {
 public:
  // Creates a browser that loads `url`, on the UI thread (any thread may call it). The client's
  // OnAfterCreated tells when it exists. A null `request_context` means the global one. False
  // when the engine does not run.
  static bool CreateBrowser(const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                            const CefString& url, const CefBrowserSettings& settings,
                            CefRefPtr<CefDictionaryValue> extra_info,
                            CefRefPtr<CefRequestContext> request_context);
  // The same, on the UI thread only, returning the browser (null on failure); OnAfterCreated has
  // run when it returns.
  static CefRefPtr<CefBrowser> CreateBrowserSync(const CefWindowInfo& window_info,
                                                 CefRefPtr<CefClient> client,
                                                 const CefString& url,
                                                 const CefBrowserSettings& settings,
                                                 CefRefPtr<CefDictionaryValue> extra_info,
                                                 CefRefPtr<CefRequestContext> request_context);
  // A browser of this process by its identifier, or null.
  static CefRefPtr<CefBrowser> GetBrowserByIdentifier(int browser_id);

  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  virtual CefRefPtr<CefClient> GetClient() = 0;
  virtual CefRefPtr<CefRequestContext> GetRequestContext() = 0;
  virtual HWND GetWindowHandle() = 0;
  // The identifier of the browser that opened this one as a pop-up, or 0.
  virtual int GetOpenerIdentifier() = 0;
  virtual cef_runtime_style_t GetRuntimeStyle() = 0;
  // Asks the browser to close (`force_close`: without asking the page). UI thread.
  virtual void CloseBrowser(bool force_close) = 0;
  // For the top-level window's close handler, UI thread: false the first time (the close starts
  // and the window must stay), true once the page agreed and DoClose ran (the window may go).
  virtual bool TryCloseBrowser() = 0;
  // Gives the browser the keyboard focus (true) or takes it away (false).
  virtual void SetFocus(bool focus) = 0;
  // Whether the page put the browser into full-screen mode, and leaving it (`will_cause_resize`:
  // the window changes size as a result).
  virtual bool IsFullscreen() = 0;
  virtual void ExitFullscreen(bool will_cause_resize) = 0;
  virtual void SetAccessibilityState(cef_state_t accessibility_state) = 0;
  // Runs a DevTools protocol method; returns the message id used (0: the engine chose one when
  // `message_id` was 0), or 0 when the call could not be sent.
  virtual int ExecuteDevToolsMethod(int message_id, const CefString& method,
                                    CefRefPtr<CefDictionaryValue> params) = 0;
  // Downloads an image (a favicon when `is_favicon`); `callback` gets the result on the UI thread.
  virtual void DownloadImage(const CefString& image_url, bool is_favicon, uint32_t max_image_size,
                             bool bypass_cache, CefRefPtr<CefDownloadImageCallback> callback) = 0;
  // Closes the browser's DevTools window, if one is open.
  virtual void CloseDevTools() = 0;
  // The entry of the page the user sees, or null before the first page committed.
  virtual CefRefPtr<CefNavigationEntry> GetVisibleNavigationEntry() = 0;
};
