// A view that shows a browser. The browser is created when the view is first added to a window.
#pragma once

#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_request_context.h"
#include "platform/cef/cef_values.h"
#include "platform/cef/views/cef_view.h"
#include "platform/cef/views/cef_view_delegate.h"

typedef enum {
  CEF_CTT_NONE = 1,
  CEF_CTT_NORMAL,
  CEF_CTT_LOCATION,
} cef_chrome_toolbar_type_t;

class CefBrowserView;

class CefBrowserViewDelegate : public CefViewDelegate {
 public:
  virtual void OnBrowserCreated(CefRefPtr<CefBrowserView> /*browser_view*/,
                                CefRefPtr<CefBrowser> /*browser*/) {}
  virtual void OnBrowserDestroyed(CefRefPtr<CefBrowserView> /*browser_view*/,
                                  CefRefPtr<CefBrowser> /*browser*/) {}
  // The delegate of a pop-up's browser view; null lets the engine host the pop-up itself.
  virtual CefRefPtr<CefBrowserViewDelegate> GetDelegateForPopupBrowserView(
      CefRefPtr<CefBrowserView> /*browser_view*/, const CefBrowserSettings& /*settings*/,
      CefRefPtr<CefClient> /*client*/, bool /*is_devtools*/) {
    return nullptr;
  }
  // True when the delegate gave the pop-up's view a window of its own.
  virtual bool OnPopupBrowserViewCreated(CefRefPtr<CefBrowserView> /*browser_view*/,
                                         CefRefPtr<CefBrowserView> /*popup_browser_view*/,
                                         bool /*is_devtools*/) {
    return false;
  }
  virtual cef_chrome_toolbar_type_t GetChromeToolbarType(
      CefRefPtr<CefBrowserView> /*browser_view*/) {
    return CEF_CTT_NONE;
  }
  virtual bool UseFramelessWindowForPictureInPicture(CefRefPtr<CefBrowserView> /*browser_view*/) {
    return false;
  }
  // Whether a picture-in-picture window may be moved by the page, and may open without a user
  // gesture.
  virtual bool AllowMoveForPictureInPicture(CefRefPtr<CefBrowserView> /*browser_view*/) {
    return false;
  }
  virtual bool AllowPictureInPictureWithoutUserActivation(
      CefRefPtr<CefBrowserView> /*browser_view*/) {
    return false;
  }
  virtual cef_runtime_style_t GetBrowserRuntimeStyle() { return CEF_RUNTIME_STYLE_DEFAULT; }
};

class CefBrowserView : public CefView {
 public:
  static CefRefPtr<CefBrowserView> CreateBrowserView(
      CefRefPtr<CefClient> client, const CefString& url, const CefBrowserSettings& settings,
      CefRefPtr<CefDictionaryValue> extra_info, CefRefPtr<CefRequestContext> request_context,
      CefRefPtr<CefBrowserViewDelegate> delegate);
  // The view that hosts `browser`, or null when the browser is not hosted in a view.
  static CefRefPtr<CefBrowserView> GetForBrowser(CefRefPtr<CefBrowser> browser);

  // Null until the view has been added to a window, and after the browser closed.
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // The engine's own tool bar (Chrome style only), or null.
  virtual CefRefPtr<CefView> GetChromeToolbar() = 0;
  virtual cef_runtime_style_t GetRuntimeStyle() = 0;
};
