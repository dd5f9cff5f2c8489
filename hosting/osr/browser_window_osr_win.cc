/*
 * Hosts a browser rendered off screen. The constructor makes an OsrWindowWin and an
 * OsrClientHandler that draws into it, and the root window's requests go to that off-screen window
 * while it is held. OnBrowserClosed releases it, after which every such request is ignored. The
 * window handle arrives through OnOsrNativeWindowCreated, and the scale factor is kept here as
 * well as passed on.
 */
#include "hosting/osr/browser_window_osr_win.h"

#include "hosting/osr/osr_client_handler.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/browser_window.h"
#include "shell/main_message_loop.h"

namespace client {

namespace {

// SetDeviceScaleFactor ignores scale factors outside 0.5 to 4.
constexpr float kMinScaleFactor = 0.5f;
constexpr float kMaxScaleFactor = 4.0f;

std::unique_ptr<BrowserWindow> MakeOsrBrowserWindow(BrowserWindowDelegate* delegate,
                                                    bool with_controls,
                                                    const std::string& startup_url,
                                                    const OsrRendererSettings& settings) {
  return std::make_unique<BrowserWindowOsrWin>(delegate, with_controls, startup_url, settings);
}

}  // namespace

BrowserWindowOsrWin::BrowserWindowOsrWin(BrowserWindowDelegate* delegate, bool with_controls,
                                         const std::string& startup_url,
                                         const OsrRendererSettings& settings)
    : BrowserWindowBase(delegate) {
  // The off-screen window is made first because the client handler is given a pointer to it.
  osr_window_ = new OsrWindowWin(this, settings);
  client_handler_ = new OsrClientHandler(this, osr_window_.get(), with_controls, startup_url);
}

BrowserWindowOsrWin::~BrowserWindowOsrWin() { osr_window_ = nullptr; }

// static
void BrowserWindowOsrWin::Register() { SetOsrBrowserWindowFactory(&MakeOsrBrowserWindow); }

void BrowserWindowOsrWin::OnBrowserClosed(CefRefPtr<CefBrowser> browser) {
  REQUIRE_MAIN_THREAD();
  // Released before the base call, because the delegate notified there may delete this object.
  osr_window_ = nullptr;
  BrowserWindowBase::OnBrowserClosed(browser);
}

void BrowserWindowOsrWin::CreateBrowser(HWND parent_handle, const CefRect& rect,
                                        const CefBrowserSettings& settings,
                                        CefRefPtr<CefDictionaryValue> extra_info,
                                        CefRefPtr<CefRequestContext> request_context) {
  REQUIRE_MAIN_THREAD();
  if (!osr_window_) return;
  // CefRect holds an origin and a size while RECT holds the corners, so {x 10, y 20, width 300,
  // height 200} becomes {10, 20, 310, 220}.
  const RECT bounds = {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
  osr_window_->CreateBrowser(parent_handle, bounds, client_handler_.get(), settings, extra_info,
                             request_context, client_handler_->initial_url());
}

void BrowserWindowOsrWin::GetPopupConfig(HWND temp_handle, CefWindowInfo& window_info,
                                         CefRefPtr<CefClient>& client,
                                         CefBrowserSettings& /*settings*/) {
  CEF_REQUIRE_UI_THREAD();
  // Pop-ups are always windowless in Alloy style. Their texture and frame settings follow the
  // off-screen window while it exists.
  window_info.SetAsWindowless(temp_handle);
  window_info.runtime_style = CEF_RUNTIME_STYLE_ALLOY;
  if (osr_window_) {
    window_info.shared_texture_enabled = osr_window_->settings().shared_texture_enabled;
    window_info.external_begin_frame_enabled =
        osr_window_->settings().external_begin_frame_enabled;
  }
  // The hidden pop-up browser must not take activation.
  window_info.ex_style |= WS_EX_NOACTIVATE;
  client = client_handler_.get();
}

void BrowserWindowOsrWin::ShowPopup(HWND parent_handle, int x, int y, size_t width,
                                    size_t height) {
  REQUIRE_MAIN_THREAD();
  if (osr_window_) osr_window_->ShowPopup(parent_handle, x, y, width, height);
}

void BrowserWindowOsrWin::Show() {
  REQUIRE_MAIN_THREAD();
  if (osr_window_) osr_window_->Show();
}

void BrowserWindowOsrWin::Hide() {
  REQUIRE_MAIN_THREAD();
  if (osr_window_) osr_window_->Hide();
}

void BrowserWindowOsrWin::SetBounds(int x, int y, size_t width, size_t height) {
  REQUIRE_MAIN_THREAD();
  if (osr_window_) osr_window_->SetBounds(x, y, width, height);
}

void BrowserWindowOsrWin::SetFocus(bool focus) {
  REQUIRE_MAIN_THREAD();
  // Only gaining focus is passed on, and SetFocus(false) does nothing.
  if (osr_window_ && focus) osr_window_->SetFocus();
}

void BrowserWindowOsrWin::SetDeviceScaleFactor(float device_scale_factor) {
  REQUIRE_MAIN_THREAD();
  // Equal or out-of-range values change nothing. Starting from 1.0, a call with 1.5 is stored and
  // passed on, while 5.0 is dropped.
  if (device_scale_factor == device_scale_factor_ || device_scale_factor < kMinScaleFactor ||
      device_scale_factor > kMaxScaleFactor) {
    return;
  }
  device_scale_factor_ = device_scale_factor;
  if (osr_window_) osr_window_->SetDeviceScaleFactor(device_scale_factor);
}

float BrowserWindowOsrWin::GetDeviceScaleFactor() const {
  REQUIRE_MAIN_THREAD();
  // Zero until the first accepted call.
  return device_scale_factor_;
}

HWND BrowserWindowOsrWin::GetWindowHandle() const {
  REQUIRE_MAIN_THREAD();
  // Null until the off-screen window reports its native window.
  return osr_hwnd_;
}

void BrowserWindowOsrWin::OnOsrNativeWindowCreated(HWND hwnd) {
  REQUIRE_MAIN_THREAD();
  osr_hwnd_ = hwnd;
}

}  // namespace client
