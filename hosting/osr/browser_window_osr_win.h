// The browser window of an off-screen browser: owns the off-screen window and the browser's
// client handler, and carries out the root window's requests on the off-screen window.
#pragma once

#include <string>

#include "hosting/native/browser_window_base.h"
#include "hosting/osr/osr_window_win.h"
#include "shell/osr_renderer_settings.h"

namespace client {

class BrowserWindowOsrWin : public BrowserWindowBase, public OsrWindowWin::Delegate {
 public:
  BrowserWindowOsrWin(BrowserWindowDelegate* delegate, bool with_controls,
                      const std::string& startup_url, const OsrRendererSettings& settings);
  ~BrowserWindowOsrWin() override;

  // Makes native root windows host this kind when their configuration asks for windowless
  // rendering.
  static void Register();

  // ClientHandlerDelegate
  void OnBrowserClosed(CefRefPtr<CefBrowser> browser) override;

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
  void SetDeviceScaleFactor(float device_scale_factor) override;
  float GetDeviceScaleFactor() const override;
  HWND GetWindowHandle() const override;

  // OsrWindowWin::Delegate
  void OnOsrNativeWindowCreated(HWND hwnd) override;

 private:
  // Released when the browser has closed; its last release deletes it on the UI thread.
  CefRefPtr<OsrWindowWin> osr_window_;
  HWND osr_hwnd_ = nullptr;
  float device_scale_factor_ = 0;
};

}  // namespace client
