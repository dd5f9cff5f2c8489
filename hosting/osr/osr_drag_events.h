// What the off-screen window does with drags over it: the drop target turns OLE's drag events
// into these calls.
#pragma once

#include "platform/cef/cef_drag_data.h"
#include "platform/cef/cef_input_events.h"
#include "platform/cef/cef_render_handler.h"

namespace client {

class OsrDragEvents {
 public:
  // Each answers the operation the browser takes; the event point is in device pixels of the
  // window's client area.
  virtual CefRenderHandler::DragOperationsMask OnDragEnter(
      CefRefPtr<CefDragData> drag_data, CefMouseEvent event,
      CefRenderHandler::DragOperationsMask effect) = 0;
  virtual CefRenderHandler::DragOperationsMask OnDragOver(
      CefMouseEvent event, CefRenderHandler::DragOperationsMask effect) = 0;
  virtual void OnDragLeave() = 0;
  virtual CefRenderHandler::DragOperationsMask OnDrop(
      CefMouseEvent event, CefRenderHandler::DragOperationsMask effect) = 0;

 protected:
  virtual ~OsrDragEvents() = default;
};

}  // namespace client
