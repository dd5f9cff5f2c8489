/*
 * Forwards the off-screen browser's render, accessibility, cursor and life-span callbacks to an
 * OsrDelegate, each on the UI thread. The delegate pointer is the shared state: every forwarder
 * checks it. After DetachOsrDelegate clears it, the queries give neutral answers (false, or a 1 x
 * 1 view) and paint, pop-up and drag events are dropped. The life-span callbacks still reach the
 * base ClientHandler either way. GetForClient recognises this class by the address of kTypeKey.
 */
#include "hosting/osr/osr_client_handler.h"

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/wrapper/cef_helpers.h"

namespace client {

// Only the address of this byte is compared here, as a tag unique to the class; its value plays no
// part.
const char OsrClientHandler::kTypeKey = 0;

OsrClientHandler::OsrClientHandler(ClientHandlerDelegate* delegate, OsrDelegate* osr_delegate,
                                   bool with_controls, const std::string& startup_url)
    : ClientHandler(delegate, /*is_osr=*/true, with_controls, startup_url),
      osr_delegate_(osr_delegate) {}

// static
CefRefPtr<OsrClientHandler> OsrClientHandler::GetForClient(CefRefPtr<CefClient> client) {
  CefRefPtr<BaseClientHandler> handler = BaseClientHandler::GetForClient(client);
  // A handler of another class reports a different key address, so the static_cast below runs only
  // on an OsrClientHandler.
  if (!handler || handler->GetTypeKey() != &kTypeKey) return nullptr;
  return static_cast<OsrClientHandler*>(handler.get());
}

void OsrClientHandler::DetachOsrDelegate() {
  if (!CefCurrentlyOn(TID_UI)) {
    // The posted task holds a reference, which keeps the handler alive until the task runs. Until
    // then, callbacks on the UI thread can still reach the delegate.
    CefPostTask(TID_UI, base::BindOnce(&OsrClientHandler::DetachOsrDelegate,
                                       CefRefPtr<OsrClientHandler>(this)));
    return;
  }
  // Cleared on the UI thread, where every callback below reads it, so no callback sees it change
  // partway through.
  osr_delegate_ = nullptr;
}

void OsrClientHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  // The delegate hears of a new browser before the base handler does; OnBeforeClose below keeps
  // the same order.
  if (osr_delegate_) osr_delegate_->OnAfterCreated(browser);
  ClientHandler::OnAfterCreated(browser);
}

void OsrClientHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  if (osr_delegate_) osr_delegate_->OnBeforeClose(browser);
  ClientHandler::OnBeforeClose(browser);
}

bool OsrClientHandler::OnCursorChange(CefRefPtr<CefBrowser> browser, CefCursorHandle cursor,
                                      cef_cursor_type_t type,
                                      const CefCursorInfo& custom_cursor_info) {
  CEF_REQUIRE_UI_THREAD();
  // The delegate sets the cursor only when the base handler did not handle the change.
  if (!ClientHandler::OnCursorChange(browser, cursor, type, custom_cursor_info) && osr_delegate_)
    osr_delegate_->OnCursorChange(browser, cursor, type, custom_cursor_info);
  // The engine sets no cursor of its own for a windowless browser.
  return true;
}

bool OsrClientHandler::GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) {
  CEF_REQUIRE_UI_THREAD();
  // False without a delegate; rect is then left as it came in.
  return osr_delegate_ && osr_delegate_->GetRootScreenRect(browser, rect);
}

void OsrClientHandler::GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) {
  CEF_REQUIRE_UI_THREAD();
  if (!osr_delegate_) {
    // The view is never empty for the engine.
    rect.width = 1;
    rect.height = 1;
    return;
  }
  // With a delegate attached, it alone decides the view rectangle.
  osr_delegate_->GetViewRect(browser, rect);
}

bool OsrClientHandler::GetScreenPoint(CefRefPtr<CefBrowser> browser, int view_x, int view_y,
                                      int& screen_x, int& screen_y) {
  CEF_REQUIRE_UI_THREAD();
  // Without a delegate, the point is not converted and false is returned.
  return osr_delegate_ && osr_delegate_->GetScreenPoint(browser, view_x, view_y, screen_x, screen_y);
}

bool OsrClientHandler::GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& screen_info) {
  CEF_REQUIRE_UI_THREAD();
  return osr_delegate_ && osr_delegate_->GetScreenInfo(browser, screen_info);
}

void OsrClientHandler::OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) {
  CEF_REQUIRE_UI_THREAD();
  // Pop-up show and size events go only to the delegate; without one they are dropped.
  if (osr_delegate_) osr_delegate_->OnPopupShow(browser, show);
}

void OsrClientHandler::OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) {
  CEF_REQUIRE_UI_THREAD();
  if (osr_delegate_) osr_delegate_->OnPopupSize(browser, rect);
}

void OsrClientHandler::OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type,
                               const RectList& dirty_rects, const void* buffer, int width,
                               int height) {
  CEF_REQUIRE_UI_THREAD();
  // Both the software buffer and the accelerated shared handle go to the delegate as they are;
  // this class keeps no frame of its own.
  if (osr_delegate_) osr_delegate_->OnPaint(browser, type, dirty_rects, buffer, width, height);
}

void OsrClientHandler::OnAcceleratedPaint(CefRefPtr<CefBrowser> browser, PaintElementType type,
                                          const RectList& dirty_rects,
                                          const CefAcceleratedPaintInfo& info) {
  CEF_REQUIRE_UI_THREAD();
  if (osr_delegate_) osr_delegate_->OnAcceleratedPaint(browser, type, dirty_rects, info);
}

bool OsrClientHandler::StartDragging(CefRefPtr<CefBrowser> browser,
                                     CefRefPtr<CefDragData> drag_data,
                                     DragOperationsMask allowed_ops, int x, int y) {
  CEF_REQUIRE_UI_THREAD();
  // Without a window the engine cancels the drag.
  return osr_delegate_ && osr_delegate_->StartDragging(browser, drag_data, allowed_ops, x, y);
}

void OsrClientHandler::UpdateDragCursor(CefRefPtr<CefBrowser> browser, DragOperation operation) {
  CEF_REQUIRE_UI_THREAD();
  if (osr_delegate_) osr_delegate_->UpdateDragCursor(browser, operation);
}

void OsrClientHandler::OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> browser,
                                                    const CefRange& selection_range,
                                                    const RectList& character_bounds) {
  CEF_REQUIRE_UI_THREAD();
  if (osr_delegate_)
    osr_delegate_->OnImeCompositionRangeChanged(browser, selection_range, character_bounds);
}

void OsrClientHandler::OnAccessibilityTreeChange(CefRefPtr<CefValue> value) {
  CEF_REQUIRE_UI_THREAD();
  // The accessibility callbacks leave as the delegate's Update methods and are dropped after
  // detaching.
  if (osr_delegate_) osr_delegate_->UpdateAccessibilityTree(value);
}

void OsrClientHandler::OnAccessibilityLocationChange(CefRefPtr<CefValue> value) {
  CEF_REQUIRE_UI_THREAD();
  if (osr_delegate_) osr_delegate_->UpdateAccessibilityLocation(value);
}

}  // namespace client
