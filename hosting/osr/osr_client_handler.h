// The client handler of an off-screen browser: the usual client handler, and also the browser's
// render and accessibility handler, passing those callbacks, the browser's creation and closing
// and its cursor changes on to the off-screen window.
#pragma once

#include <string>

#include "client/client_handler.h"
#include "hosting/osr/osr_delegate.h"
#include "platform/cef/cef_accessibility_handler.h"
#include "platform/cef/cef_render_handler.h"

namespace client {

class OsrClientHandler : public ClientHandler,
                         public CefRenderHandler,
                         public CefAccessibilityHandler {
 public:
  // `osr_delegate` (not owned) must stay until DetachOsrDelegate.
  OsrClientHandler(ClientHandlerDelegate* delegate, OsrDelegate* osr_delegate, bool with_controls,
                   const std::string& startup_url);

  // The client as an OsrClientHandler, or null when it is another kind.
  static CefRefPtr<OsrClientHandler> GetForClient(CefRefPtr<CefClient> client);

  // No later callback reaches the delegate. On the UI thread (posted there from elsewhere).
  void DetachOsrDelegate();

  // CefClient
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }
  const void* GetTypeKey() const override { return &kTypeKey; }

  // CefLifeSpanHandler
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefDisplayHandler
  bool OnCursorChange(CefRefPtr<CefBrowser> browser, CefCursorHandle cursor,
                      cef_cursor_type_t type, const CefCursorInfo& custom_cursor_info) override;

  // CefRenderHandler
  CefRefPtr<CefAccessibilityHandler> GetAccessibilityHandler() override { return this; }
  bool GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  void GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  bool GetScreenPoint(CefRefPtr<CefBrowser> browser, int view_x, int view_y, int& screen_x,
                      int& screen_y) override;
  bool GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& screen_info) override;
  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) override;
  void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) override;
  void OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type, const RectList& dirty_rects,
               const void* buffer, int width, int height) override;
  void OnAcceleratedPaint(CefRefPtr<CefBrowser> browser, PaintElementType type,
                          const RectList& dirty_rects, const CefAcceleratedPaintInfo& info) override;
  bool StartDragging(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> drag_data,
                     DragOperationsMask allowed_ops, int x, int y) override;
  void UpdateDragCursor(CefRefPtr<CefBrowser> browser, DragOperation operation) override;
  void OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> browser, const CefRange& selection_range,
                                    const RectList& character_bounds) override;

  // CefAccessibilityHandler
  void OnAccessibilityTreeChange(CefRefPtr<CefValue> value) override;
  void OnAccessibilityLocationChange(CefRefPtr<CefValue> value) override;

  OsrDelegate* osr_delegate() const { return osr_delegate_; }

 private:
  static const char kTypeKey;

  // Written on the UI thread only.
  OsrDelegate* osr_delegate_;

  IMPLEMENT_REFCOUNTING(OsrClientHandler);
};

}  // namespace client
