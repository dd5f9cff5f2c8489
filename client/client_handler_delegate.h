// What a window that hosts a browser learns from the browser's client handler. The handler calls
// these on the main loop's thread, except OnSetFocus, OnBeforeContextMenu and
// GetRootWindowScreenRect, which it calls on the engine's UI thread.
#pragma once

#include <string>
#include <vector>

#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_context_menu_handler.h"
#include "platform/cef/cef_drag_handler.h"
#include "platform/cef/cef_focus_handler.h"
#include "platform/cef/cef_image.h"
#include "platform/cef/cef_types.h"

class CefMenuModel;

namespace client {

class ClientHandlerDelegate {
 public:
  // Read once, when the handler is made.
  virtual bool UseViews() = 0;
  virtual bool UseAlloyStyle() = 0;

  // The browser exists (trusted start address only).
  virtual void OnBrowserCreated(CefRefPtr<CefBrowser> browser) = 0;
  // The browser is closing, then closed.
  virtual void OnBrowserClosing(CefRefPtr<CefBrowser> browser) = 0;
  virtual void OnBrowserClosed(CefRefPtr<CefBrowser> browser) = 0;

  virtual void OnSetAddress(const std::string& url) = 0;
  virtual void OnSetTitle(const std::string& title) = 0;
  virtual void OnSetFavicon(CefRefPtr<CefImage> image) = 0;
  virtual void OnSetFullscreen(bool fullscreen) = 0;
  virtual void OnAutoResize(const CefSize& new_size) = 0;
  virtual void OnContentsBounds(const CefRect& new_bounds) = 0;
  virtual void OnSetLoadingState(bool is_loading, bool can_go_back, bool can_go_forward) = 0;
  virtual void OnSetDraggableRegions(const std::vector<CefDraggableRegion>& regions) = 0;
  // True refuses the focus.
  virtual bool OnSetFocus(cef_focus_source_t source) = 0;
  virtual void OnTakeFocus(bool next) = 0;
  virtual void OnBeforeContextMenu(CefRefPtr<CefMenuModel> model) = 0;
  // The root window's rectangle in screen coordinates; false when unknown.
  virtual bool GetRootWindowScreenRect(CefRect& rect) = 0;

 protected:
  virtual ~ClientHandlerDelegate() = default;
};

}  // namespace client
