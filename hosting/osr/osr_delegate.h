// What the off-screen browser's client handler passes on to the off-screen window: the browser's
// life span, its render and accessibility callbacks and its cursor. All on the UI thread.
#pragma once

#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_drag_data.h"
#include "platform/cef/cef_handler_types.h"
#include "platform/cef/cef_render_handler.h"
#include "platform/cef/cef_values.h"

namespace client {

// Each member is pure virtual, so an implementation has to provide all sixteen callbacks, even the
// ones it ignores.
class OsrDelegate {
 public:
  virtual void OnAfterCreated(CefRefPtr<CefBrowser> browser) = 0;
  virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) = 0;
  // The bool getters fill their out-parameter and return true only when they did; a false return
  // tells the browser the value was not supplied.
  virtual bool GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) = 0;
  // There is no bool result here, so the rectangle must always be filled, because the view's size
  // is taken from it.
  virtual void GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) = 0;
  // Maps a point in view coordinates to screen coordinates through the two reference
  // out-parameters.
  virtual bool GetScreenPoint(CefRefPtr<CefBrowser> browser, int view_x, int view_y,
                              int& screen_x, int& screen_y) = 0;
  virtual bool GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& screen_info) = 0;
  virtual void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) = 0;
  virtual void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) = 0;
  // `buffer` holds width by height pixels for the view or the pop-up named by `type`, and is only
  // valid during the call.
  virtual void OnPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
                       const CefRenderHandler::RectList& dirty_rects, const void* buffer,
                       int width, int height) = 0;
  // This is the GPU path: `info` carries a shared texture handle in place of a pixel buffer.
  virtual void OnAcceleratedPaint(CefRefPtr<CefBrowser> browser,
                                  CefRenderHandler::PaintElementType type,
                                  const CefRenderHandler::RectList& dirty_rects,
                                  const CefAcceleratedPaintInfo& info) = 0;
  // Returning false tells the browser that no system drag was started.
  virtual bool StartDragging(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> drag_data,
                             CefRenderHandler::DragOperationsMask allowed_ops, int x, int y) = 0;
  virtual void UpdateDragCursor(CefRefPtr<CefBrowser> browser,
                                CefRenderHandler::DragOperation operation) = 0;
  virtual void OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> browser,
                                            const CefRange& selection_range,
                                            const CefRenderHandler::RectList& character_bounds) = 0;
  virtual void OnCursorChange(CefRefPtr<CefBrowser> browser, CefCursorHandle cursor,
                              cef_cursor_type_t type, const CefCursorInfo& custom_cursor_info) = 0;
  virtual void UpdateAccessibilityTree(CefRefPtr<CefValue> value) = 0;
  virtual void UpdateAccessibilityLocation(CefRefPtr<CefValue> value) = 0;

 protected:
  // Protected, so no caller can delete an implementation through an OsrDelegate pointer; the
  // lifetime stays with whoever owns the concrete object.
  virtual ~OsrDelegate() = default;
};

}  // namespace client
