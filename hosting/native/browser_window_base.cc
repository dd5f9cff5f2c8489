/*
 * Forwards what a browser's client handler reports to the root window's delegate. It holds the
 * browser from OnBrowserCreated until OnBrowserClosed, and sets the closing flag at
 * OnBrowserClosing. Most calls must come on the main thread, while OnSetFocus and
 * GetRootWindowScreenRect check the engine's UI thread instead.
 */
#include "hosting/native/browser_window_base.h"

#include "platform/cef/cef_logging.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/main_message_loop.h"

namespace client {

BrowserWindowBase::BrowserWindowBase(BrowserWindowDelegate* delegate) : delegate_(delegate) {
  DCHECK(delegate_);
}

// The client handler is reference-counted and can outlive this window, so it is also detached here
// when the browser never reported closing.
BrowserWindowBase::~BrowserWindowBase() {
  if (client_handler_) client_handler_->DetachDelegate();
  client_handler_ = nullptr;
  browser_ = nullptr;
}

bool BrowserWindowBase::UseViews() { return false; }

bool BrowserWindowBase::UseAlloyStyle() { return delegate_->UseAlloyStyle(); }

void BrowserWindowBase::OnBrowserCreated(CefRefPtr<CefBrowser> browser) {
  REQUIRE_MAIN_THREAD();
  // A window holds one browser, so a second creation report fails the debug check.
  DCHECK(!browser_);
  browser_ = browser;
  delegate_->OnBrowserCreated(browser);
}

void BrowserWindowBase::OnBrowserClosing(CefRefPtr<CefBrowser> /*browser*/) {
  REQUIRE_MAIN_THREAD();
  // Set before the delegate hears of it, so IsClosing already answers true inside that call.
  is_closing_ = true;
  delegate_->OnBrowserWindowClosing();
}

void BrowserWindowBase::OnBrowserClosed(CefRefPtr<CefBrowser> /*browser*/) {
  REQUIRE_MAIN_THREAD();
  browser_ = nullptr;
  if (client_handler_) {
    client_handler_->DetachDelegate();
    client_handler_ = nullptr;
  }
  // The delegate may delete this object.
  delegate_->OnBrowserWindowDestroyed();
}

void BrowserWindowBase::OnSetAddress(const std::string& url) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnSetAddress(url);
}

void BrowserWindowBase::OnSetTitle(const std::string& title) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnSetTitle(title);
}

// This base ignores favicons, focus handed back by the engine and context menus.
void BrowserWindowBase::OnSetFavicon(CefRefPtr<CefImage> /*image*/) {}

void BrowserWindowBase::OnSetFullscreen(bool fullscreen) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnSetFullscreen(fullscreen);
}

void BrowserWindowBase::OnAutoResize(const CefSize& new_size) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnAutoResize(new_size);
}

void BrowserWindowBase::OnContentsBounds(const CefRect& new_bounds) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnContentsBounds(new_bounds);
}

void BrowserWindowBase::OnSetLoadingState(bool is_loading, bool can_go_back,
                                          bool can_go_forward) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnSetLoadingState(is_loading, can_go_back, can_go_forward);
}

void BrowserWindowBase::OnSetDraggableRegions(const std::vector<CefDraggableRegion>& regions) {
  REQUIRE_MAIN_THREAD();
  std::vector<DraggableRegion> converted;
  converted.reserve(regions.size());
  for (const CefDraggableRegion& region : regions)
    converted.push_back({region.bounds, region.draggable != 0});
  delegate_->OnSetDraggableRegions(converted);
}

bool BrowserWindowBase::OnSetFocus(cef_focus_source_t /*source*/) {
  CEF_REQUIRE_UI_THREAD();
  return false;  // the engine may move the focus
}

void BrowserWindowBase::OnTakeFocus(bool /*next*/) {}

void BrowserWindowBase::OnBeforeContextMenu(CefRefPtr<CefMenuModel> /*model*/) {}

bool BrowserWindowBase::GetRootWindowScreenRect(CefRect& rect) {
  CEF_REQUIRE_UI_THREAD();
  return delegate_->GetRootWindowScreenRect(rect);
}

// Null before OnBrowserCreated and again after OnBrowserClosed.
CefRefPtr<CefBrowser> BrowserWindowBase::GetBrowser() const {
  REQUIRE_MAIN_THREAD();
  return browser_;
}

bool BrowserWindowBase::IsClosing() const {
  REQUIRE_MAIN_THREAD();
  return is_closing_;
}

}  // namespace client
