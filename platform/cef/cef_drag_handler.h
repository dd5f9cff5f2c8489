// Drag callbacks of a browser, on the UI thread.
#pragma once

#include <vector>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_drag_data.h"
#include "platform/cef/cef_handler_types.h"

class CefDragHandler : public virtual CefBaseRefCounted {
 public:
  // Something is dragged onto the browser. True refuses the drop.
  virtual bool OnDragEnter(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefDragData> /*drag_data*/,
                           cef_drag_operations_mask_t /*mask*/) {
    return false;
  }
  virtual void OnDraggableRegionsChanged(CefRefPtr<CefBrowser> /*browser*/,
                                         CefRefPtr<CefFrame> /*frame*/,
                                         const std::vector<CefDraggableRegion>& /*regions*/) {}
};
