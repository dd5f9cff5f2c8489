// The common base of the windows that host one browser: owns the browser's client handler, keeps
// the browser once the engine has made it, and passes what its client handler reports about the
// frame on to the root window.
#pragma once

#include <string>
#include <vector>

#include "client/client_handler.h"
#include "client/client_handler_delegate.h"
#include "shell/browser_window.h"
#include "shell/browser_window_delegate.h"

namespace client {

class BrowserWindowBase : public BrowserWindow, public ClientHandlerDelegate {
 public:
  // ClientHandlerDelegate
  bool UseViews() override;
  bool UseAlloyStyle() override;
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserClosing(CefRefPtr<CefBrowser> browser) override;
  // Releases browser and client handler and detaches from the handler before telling the root
  // window, which may delete this window inside the call.
  void OnBrowserClosed(CefRefPtr<CefBrowser> browser) override;
  void OnSetAddress(const std::string& url) override;
  void OnSetTitle(const std::string& title) override;
  void OnSetFavicon(CefRefPtr<CefImage> image) override;
  void OnSetFullscreen(bool fullscreen) override;
  void OnAutoResize(const CefSize& new_size) override;
  void OnContentsBounds(const CefRect& new_bounds) override;
  void OnSetLoadingState(bool is_loading, bool can_go_back, bool can_go_forward) override;
  void OnSetDraggableRegions(const std::vector<CefDraggableRegion>& regions) override;
  bool OnSetFocus(cef_focus_source_t source) override;
  void OnTakeFocus(bool next) override;
  void OnBeforeContextMenu(CefRefPtr<CefMenuModel> model) override;
  bool GetRootWindowScreenRect(CefRect& rect) override;

  // BrowserWindow
  CefRefPtr<CefBrowser> GetBrowser() const override;
  bool IsClosing() const override;

 protected:
  // `delegate` must outlive this window.
  explicit BrowserWindowBase(BrowserWindowDelegate* delegate);
  ~BrowserWindowBase() override;

  BrowserWindowDelegate* const delegate_;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<ClientHandler> client_handler_;
  bool is_closing_ = false;
};

}  // namespace client
