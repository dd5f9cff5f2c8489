// What a windowless browser paints, drawn into the off-screen window: the settings, the window,
// the browser and the begin-frame timer shared by the Direct3D 11 and the OpenGL handler.
#pragma once

#include <cstdint>

#include "platform/cef/base/cef_weak_ptr.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_render_handler.h"
#include "platform/win/windef.h"
#include "shell/osr_renderer_settings.h"

namespace client {

class OsrRenderHandlerWin {
 public:
  // `hwnd` is the off-screen window (not owned). UI thread.
  OsrRenderHandlerWin(const OsrRendererSettings& settings, HWND hwnd);
  virtual ~OsrRenderHandlerWin();

  // Keeps the browser; with external begin frames the first browser starts the timer, which then
  // runs for the handler's whole life. Null when the browser is gone.
  void SetBrowser(CefRefPtr<CefBrowser> browser);

  // Rotation of the drawn view in degrees (OpenGL only).
  virtual void SetSpin(float spin_x, float spin_y) = 0;
  virtual void IncrementSpin(float spin_dx, float spin_dy) = 0;

  // The pop-up widget, in device pixels of the view.
  virtual bool IsOverPopupWidget(int x, int y) const = 0;
  // How far the pop-up was moved to fit into the view (requested minus shown position).
  virtual int GetPopupXOffset() const = 0;
  virtual int GetPopupYOffset() const = 0;

  virtual void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) = 0;
  // `rect` in device pixels.
  virtual void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) = 0;
  // A software frame: BGRA, top row first, `width` x `height` pixels.
  virtual void OnPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
                       const CefRenderHandler::RectList& dirty_rects, const void* buffer, int width,
                       int height) = 0;
  // A GPU frame shared by texture handle.
  virtual void OnAcceleratedPaint(CefRefPtr<CefBrowser> browser,
                                  CefRenderHandler::PaintElementType type,
                                  const CefRenderHandler::RectList& dirty_rects,
                                  const CefAcceleratedPaintInfo& info) = 0;

  bool send_begin_frame() const { return settings_.external_begin_frame_enabled; }
  HWND hwnd() const { return hwnd_; }

 protected:
  // Draws once, one frame period after the first call (calls in between are coalesced); with
  // external begin frames the timer's next tick asks for the frame instead.
  void Invalidate();
  // Draws the current frame into the window.
  virtual void Render() = 0;

  const OsrRendererSettings& settings() const { return settings_; }
  CefRefPtr<CefBrowser> browser() const { return browser_; }

 private:
  // One tick of the frame timer; `last_time_us` is the previous tick's time (0: none).
  void TriggerBeginFrame(uint64_t last_time_us, float delay_us);
  float FramePeriodMicroseconds() const;

  const OsrRendererSettings settings_;
  const HWND hwnd_;
  bool begin_frame_pending_ = false;
  CefRefPtr<CefBrowser> browser_;

  // Last member: the delayed ticks hold weak pointers that die first.
  base::WeakPtrFactory<OsrRenderHandlerWin> weak_factory_{this};
};

}  // namespace client
