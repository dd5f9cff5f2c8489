// Off-screen rendering callbacks of a browser, and the types of its frames and input-method
// ranges. Its operations are declared as the system comes to use them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cef/cef_accessibility_handler.h"
#include "platform/cef/cef_base.h"
#include "platform/cef/cef_drag_data.h"
#include "platform/cef/cef_handler_types.h"
#include "platform/cef/cef_types.h"
#include "platform/win/windef.h"

// The part of a windowless browser that a frame shows.
typedef enum {
  PET_VIEW = 0,
  PET_POPUP,
} cef_paint_element_type_t;

// A range of characters (or of anything else counted), [from, to).
struct CefRange {
  uint32_t from = 0;
  uint32_t to = 0;
  CefRange() = default;
  CefRange(uint32_t from, uint32_t to) : from(from), to(to) {}
  friend bool operator==(const CefRange&, const CefRange&) = default;
};

typedef enum {
  CEF_CUS_SOLID = 0,
  CEF_CUS_DOT,
  CEF_CUS_DASH,
  CEF_CUS_NONE,
} cef_composition_underline_style_t;

// How a range of an input-method composition is underlined.
struct cef_composition_underline_t {
  CefRange range;
  cef_color_t color = 0;
  cef_color_t background_color = 0;
  int thick = 0;
  cef_composition_underline_style_t style = CEF_CUS_SOLID;
};
using CefCompositionUnderline = cef_composition_underline_t;

// A frame painted on the GPU: the texture is shared with the client by handle.
struct CefAcceleratedPaintInfo {
  HANDLE shared_texture_handle = nullptr;
};

class CefBrowser;

// What a windowless browser's screen is: its scale, and its full and usable rectangles in
// logical pixels.
struct CefScreenInfo {
  float device_scale_factor = 1.0f;
  int depth = 0;
  int depth_per_component = 0;
  bool is_monochrome = false;
  CefRect rect;
  CefRect available_rect;
};

class CefRenderHandler : public virtual CefBaseRefCounted {
 public:
  typedef cef_paint_element_type_t PaintElementType;
  typedef std::vector<CefRect> RectList;
  typedef cef_drag_operations_mask_t DragOperationsMask;
  typedef cef_drag_operations_mask_t DragOperation;

  // Where the browser's accessibility updates go; null: nowhere.
  virtual CefRefPtr<CefAccessibilityHandler> GetAccessibilityHandler() { return nullptr; }
  // The root window's screen rectangle in logical pixels; false: the view rectangle is used.
  virtual bool GetRootScreenRect(CefRefPtr<CefBrowser> /*browser*/, CefRect& /*rect*/) {
    return false;
  }
  // The view's rectangle in logical screen pixels; never empty.
  virtual void GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) = 0;
  // A view point in screen coordinates; false when unknown.
  virtual bool GetScreenPoint(CefRefPtr<CefBrowser> /*browser*/, int /*view_x*/, int /*view_y*/,
                              int& /*screen_x*/, int& /*screen_y*/) {
    return false;
  }
  // False: the engine takes a default screen.
  virtual bool GetScreenInfo(CefRefPtr<CefBrowser> /*browser*/, CefScreenInfo& /*screen_info*/) {
    return false;
  }
  // A pop-up widget (a select box's list) is shown or hidden; its rectangle in view pixels.
  virtual void OnPopupShow(CefRefPtr<CefBrowser> /*browser*/, bool /*show*/) {}
  virtual void OnPopupSize(CefRefPtr<CefBrowser> /*browser*/, const CefRect& /*rect*/) {}
  // A software frame: BGRA, top row first, `width` x `height` device pixels.
  virtual void OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type,
                       const RectList& dirty_rects, const void* buffer, int width,
                       int height) = 0;
  virtual void OnAcceleratedPaint(CefRefPtr<CefBrowser> /*browser*/, PaintElementType /*type*/,
                                  const RectList& /*dirty_rects*/,
                                  const CefAcceleratedPaintInfo& /*info*/) {}
  // The page starts a drag at view point (x, y). True when the client runs it (and ends it with
  // DragSourceEndedAt and DragSourceSystemDragEnded); false cancels it.
  virtual bool StartDragging(CefRefPtr<CefBrowser> /*browser*/,
                             CefRefPtr<CefDragData> /*drag_data*/,
                             DragOperationsMask /*allowed_ops*/, int /*x*/, int /*y*/) {
    return false;
  }
  // The operation a drag over the view would take now.
  virtual void UpdateDragCursor(CefRefPtr<CefBrowser> /*browser*/, DragOperation /*operation*/) {}
  // The bounds (view pixels) of the characters of the composition range.
  virtual void OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> /*browser*/,
                                            const CefRange& /*selected_range*/,
                                            const RectList& /*character_bounds*/) {}
};
