#include "platform/cef/sim/views/controls.h"

#include <utility>

#include "platform/cef/cef_command_line.h"
#include "platform/cef/sim/browser_host.h"
#include "platform/cef/sim/views/window.h"
#include "platform/win/winuser.h"

namespace cef_sim {

void SimMenuButton::TriggerMenu() {
  if (!window_ || !enabled_ || !menu_delegate_) return;
  CefRefPtr<SimMenuButton> keep(this);
  window_->CancelMenu();
  if (!window_) return;
  SetState(CEF_BUTTON_STATE_PRESSED);
  window_->SetMenuButton(this);
  // By default the menu opens below the button's far edge.
  const CefRect bounds = GetBoundsInScreen();
  menu_delegate_->OnMenuButtonPressed(this, CefPoint{bounds.x + bounds.width,
                                                     bounds.y + bounds.height},
                                      nullptr);
  // Without an open menu the button is released at once.
  if (window_ && !window_->open_menu()) {
    window_->SetMenuButton(nullptr);
    SetState(CEF_BUTTON_STATE_NORMAL);
  }
}

SimBrowserView::SimBrowserView(CefRefPtr<CefClient> client, const std::string& url,
                               CefRefPtr<CefDictionaryValue> extra_info,
                               CefRefPtr<CefRequestContext> request_context,
                               CefRefPtr<CefBrowserViewDelegate> delegate)
    : client_(client),
      url_(url),
      extra_info_(extra_info),
      request_context_(request_context),
      delegate_(delegate),
      alive_(std::make_shared<SimBrowserView*>(this)) {
  // Views browsers are Chrome style unless the delegate asks for Alloy.
  runtime_style_ = delegate_ && delegate_->GetBrowserRuntimeStyle() == CEF_RUNTIME_STYLE_ALLOY
                       ? CEF_RUNTIME_STYLE_ALLOY
                       : CEF_RUNTIME_STYLE_CHROME;
}

SimBrowserView::~SimBrowserView() {
  alive_.reset();
  // The view's last reference closes its browser.
  if (browser_ && browser_->IsValid()) browser_->GetHost()->CloseBrowser(true);
}

CefSize SimBrowserView::IntrinsicMinimumSize() { return CefSize(); }

void SimBrowserView::OnAttached(SimWindow* window) {
  SimWindow* left = std::exchange(attached_to_, window);
  if (window && !browser_created_) {
    browser_created_ = true;
    CefWindowInfo info;
    info.SetAsChild(window->GetWindowHandle(), CefRect(0, 0, bounds_.width, bounds_.height));
    info.runtime_style = runtime_style_;
    std::weak_ptr<SimBrowserView*> alive = alive_;
    browser_ = CreateViewsBrowser(info, client_, url_, extra_info_, request_context_, [alive] {
      if (std::shared_ptr<SimBrowserView*> view = alive.lock()) (*view)->OnBrowserClosed();
    });
    if (delegate_ && browser_) delegate_->OnBrowserCreated(this, browser_);
  } else if (browser_) {
    // The view keeps its browser when it is taken out of a live window, as the engine documents:
    // the browser's native window waits message-only, so closing the window it left does not take
    // it along, and it follows the view into the next window. A window that is going takes the
    // browser's native window with it.
    HWND browser_window = browser_->GetHost()->GetWindowHandle();
    if (browser_window && IsWindow(browser_window)) {
      if (window)
        SetParent(browser_window, window->GetWindowHandle());
      else if (left && !left->destroying())
        SetParent(browser_window, HWND_MESSAGE);
    }
  }
  SimViewBase::OnAttached(window);
}

void SimBrowserView::OnBrowserClosed() {
  CefRefPtr<SimBrowserView> keep(this);
  CefRefPtr<CefBrowser> browser = std::move(browser_);
  if (delegate_ && browser) delegate_->OnBrowserDestroyed(this, browser);
}

}  // namespace cef_sim

CefRefPtr<CefLabelButton> CefLabelButton::CreateLabelButton(CefRefPtr<CefButtonDelegate> delegate,
                                                            const CefString& text) {
  CEF_REQUIRE_UI_THREAD();
  return new cef_sim::SimLabelButton(delegate, text);
}

CefRefPtr<CefMenuButton> CefMenuButton::CreateMenuButton(CefRefPtr<CefMenuButtonDelegate> delegate,
                                                         const CefString& text) {
  CEF_REQUIRE_UI_THREAD();
  return new cef_sim::SimMenuButton(delegate, text);
}

CefRefPtr<CefTextfield> CefTextfield::CreateTextfield(CefRefPtr<CefTextfieldDelegate> delegate) {
  CEF_REQUIRE_UI_THREAD();
  return new cef_sim::SimTextfield(delegate);
}

CefRefPtr<CefBrowserView> CefBrowserView::CreateBrowserView(
    CefRefPtr<CefClient> client, const CefString& url, const CefBrowserSettings& /*settings*/,
    CefRefPtr<CefDictionaryValue> extra_info, CefRefPtr<CefRequestContext> request_context,
    CefRefPtr<CefBrowserViewDelegate> delegate) {
  CEF_REQUIRE_UI_THREAD();
  return new cef_sim::SimBrowserView(client, url.ToString(), extra_info, request_context,
                                     delegate);
}
