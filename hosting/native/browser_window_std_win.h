// The windowed browser window of a native root window: the engine makes the browser as a child
// window of the root window, and this object moves, shows and hides that child.
#pragma once

#include <memory>
#include <string>

#include "hosting/native/browser_window_base.h"

namespace client {

class BrowserWindowStdWin : public BrowserWindowBase {
 public:
  // Makes the browser's client handler, a WindowedClientHandler reporting to this window.
  BrowserWindowStdWin(BrowserWindowDelegate* delegate, bool with_controls,
                      const std::string& startup_url);

  // Makes native root windows host this kind of browser window.
  static void Register();

  // BrowserWindow
  void CreateBrowser(HWND parent_handle, const CefRect& rect, const CefBrowserSettings& settings,
                     CefRefPtr<CefDictionaryValue> extra_info,
                     CefRefPtr<CefRequestContext> request_context) override;
  void GetPopupConfig(HWND temp_handle, CefWindowInfo& window_info, CefRefPtr<CefClient>& client,
                      CefBrowserSettings& settings) override;
  void ShowPopup(HWND parent_handle, int x, int y, size_t width, size_t height) override;
  void Show() override;
  void Hide() override;
  void SetBounds(int x, int y, size_t width, size_t height) override;
  void SetFocus(bool focus) override;
  HWND GetWindowHandle() const override;
};

}  // namespace client
