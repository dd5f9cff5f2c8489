// The native child window that hosts one windowless browser: it creates the browser, draws its
// frames through a render handler, turns the window's mouse, wheel, key, touch, focus and
// input-method messages into the browser's input, answers the engine's geometry questions, takes
// part in drag and drop and hands the accessibility tree to accessibility clients.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "hosting/osr/osr_accessibility_model.h"
#include "hosting/osr/osr_accessible_object.h"
#include "hosting/osr/osr_delegate.h"
#include "hosting/osr/osr_drag_events.h"
#include "hosting/osr/osr_dragdrop_win.h"
#include "hosting/osr/osr_ime_handler_win.h"
#include "hosting/osr/osr_render_handler_win.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_request_context.h"
#include "platform/win/windows.h"
#include "shell/osr_renderer_settings.h"

namespace client {

class OsrWindowWin : public virtual CefBaseRefCounted, public OsrDelegate, public OsrDragEvents {
 public:
  // The owner hears when the native window exists.
  class Delegate {
   public:
    virtual void OnOsrNativeWindowCreated(HWND hwnd) = 0;

   protected:
    virtual ~Delegate() = default;
  };

  // `delegate` must outlive this object.
  OsrWindowWin(Delegate* delegate, const OsrRendererSettings& settings);

  // Each runs on the UI thread; called elsewhere it posts itself there and returns.
  void CreateBrowser(HWND parent_hwnd, const RECT& rect, CefRefPtr<CefClient> handler,
                     const CefBrowserSettings& settings, CefRefPtr<CefDictionaryValue> extra_info,
                     CefRefPtr<CefRequestContext> request_context, const std::string& startup_url);
  // Hosts a pop-up browser whose OnAfterCreated has already run.
  void ShowPopup(HWND parent_hwnd, int x, int y, size_t width, size_t height);
  void Show();
  void Hide();
  void SetBounds(int x, int y, size_t width, size_t height);
  void SetFocus();
  void SetDeviceScaleFactor(float device_scale_factor);

  HWND hwnd() const { return hwnd_; }
  const OsrRendererSettings& settings() const { return settings_; }

  // OsrDelegate
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  bool GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  void GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  bool GetScreenPoint(CefRefPtr<CefBrowser> browser, int view_x, int view_y, int& screen_x,
                      int& screen_y) override;
  bool GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& screen_info) override;
  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) override;
  void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) override;
  void OnPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
               const CefRenderHandler::RectList& dirty_rects, const void* buffer, int width,
               int height) override;
  void OnAcceleratedPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
                          const CefRenderHandler::RectList& dirty_rects,
                          const CefAcceleratedPaintInfo& info) override;
  bool StartDragging(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> drag_data,
                     CefRenderHandler::DragOperationsMask allowed_ops, int x, int y) override;
  void UpdateDragCursor(CefRefPtr<CefBrowser> browser,
                        CefRenderHandler::DragOperation operation) override;
  void OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> browser, const CefRange& selection_range,
                                    const CefRenderHandler::RectList& character_bounds) override;
  void OnCursorChange(CefRefPtr<CefBrowser> browser, CefCursorHandle cursor,
                      cef_cursor_type_t type, const CefCursorInfo& custom_cursor_info) override;
  void UpdateAccessibilityTree(CefRefPtr<CefValue> value) override;
  void UpdateAccessibilityLocation(CefRefPtr<CefValue> value) override;

  // OsrDragEvents
  CefRenderHandler::DragOperationsMask OnDragEnter(
      CefRefPtr<CefDragData> drag_data, CefMouseEvent event,
      CefRenderHandler::DragOperationsMask effect) override;
  CefRenderHandler::DragOperationsMask OnDragOver(
      CefMouseEvent event, CefRenderHandler::DragOperationsMask effect) override;
  void OnDragLeave() override;
  CefRenderHandler::DragOperationsMask OnDrop(
      CefMouseEvent event, CefRenderHandler::DragOperationsMask effect) override;

  // CefBaseRefCounted: the last reference is released on the UI thread (deletion is posted
  // there from elsewhere).
  void AddRef() const override;
  bool Release() const override;
  bool HasOneRef() const override;
  bool HasAtLeastOneRef() const override;

 private:
  ~OsrWindowWin() override;

  // Makes the native window as a child of `parent_hwnd` at the rectangle (parent's client pixels).
  void Create(HWND parent_hwnd, const RECT& rect);
  void Destroy();
  void NotifyNativeWindowCreated(HWND hwnd);
  void EnsureRenderHandler();

  static LRESULT CALLBACK OsrWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void OnMouseEvent(UINT message, WPARAM wparam, LPARAM lparam);
  void OnSize();
  void OnFocus(bool set_focus);
  void OnCaptureLost();
  void OnKeyEvent(UINT message, WPARAM wparam, LPARAM lparam);
  void OnPaint();
  bool OnEraseBkgnd();
  bool OnTouchEvent(UINT message, WPARAM wparam, LPARAM lparam);
  void OnIMESetContext(UINT message, WPARAM wparam, LPARAM lparam);
  void OnIMEStartComposition();
  void OnIMEComposition(UINT message, WPARAM wparam, LPARAM lparam);
  void OnIMECancelCompositionEvent();
  bool IsOverPopupWidget(int x, int y) const;
  int GetPopupXOffset() const;
  int GetPopupYOffset() const;
  void ApplyPopupOffset(int& x, int& y) const;

  Delegate* delegate_;
  const OsrRendererSettings settings_;
  HWND hwnd_ = nullptr;
  std::unique_ptr<OsrRenderHandlerWin> render_handler_;
  std::unique_ptr<OsrImeHandler> ime_handler_;
  RECT client_rect_ = {};
  float device_scale_factor_ = 1.0f;
  CefRefPtr<CefBrowser> browser_;
  Microsoft::WRL::ComPtr<OleDropTarget> drop_target_;
  CefRenderHandler::DragOperation current_drag_op_ = DRAG_OPERATION_NONE;
  std::unique_ptr<OsrAccessibilityModel> accessibility_handler_;
  IAccessible* accessibility_root_ = nullptr;  // owned by the model
  bool hidden_ = false;

  // Mouse state.
  POINT last_mouse_pos_ = {};
  POINT current_mouse_pos_ = {};
  bool mouse_rotation_ = false;
  bool mouse_tracking_ = false;
  int last_click_x_ = 0;
  int last_click_y_ = 0;
  cef_mouse_button_type_t last_click_button_ = MBT_LEFT;
  int last_click_count_ = 1;
  double last_click_time_ = 0;
  bool last_mouse_down_on_view_ = false;

  mutable CefRefCount ref_count_;
};

}  // namespace client
