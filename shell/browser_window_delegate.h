// What the owner of a browser window (a root window) hears from it.
#pragma once

#include <string>
#include <vector>

#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_types.h"

namespace client {

// A part of the page that drags the window (true) or is cut out of such a part (false).
struct DraggableRegion {
  CefRect bounds;
  bool draggable = false;
};

class BrowserWindowDelegate {
 public:
  virtual bool UseAlloyStyle() const = 0;
  virtual void OnBrowserCreated(CefRefPtr<CefBrowser> browser) = 0;
  virtual void OnBrowserWindowClosing() = 0;
  // The browser is gone; the delegate may delete the browser window inside this call.
  virtual void OnBrowserWindowDestroyed() = 0;
  virtual void OnSetAddress(const std::string& url) = 0;
  virtual void OnSetTitle(const std::string& title) = 0;
  virtual void OnSetFullscreen(bool fullscreen) = 0;
  virtual void OnAutoResize(const CefSize& new_size) = 0;
  virtual void OnContentsBounds(const CefRect& new_bounds) = 0;
  virtual void OnSetLoadingState(bool is_loading, bool can_go_back, bool can_go_forward) = 0;
  virtual void OnSetDraggableRegions(const std::vector<DraggableRegion>& regions) = 0;
  // The root window's screen rectangle, when it provides one.
  virtual bool GetRootWindowScreenRect(CefRect& rect) = 0;

 protected:
  virtual ~BrowserWindowDelegate() = default;
};

}  // namespace client
