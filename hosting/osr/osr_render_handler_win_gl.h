// The OpenGL render handler: uploads the engine's software frames into a texture and draws them
// into the off-screen window through a WGL context made on the first paint.
#pragma once

#include "hosting/osr/osr_render_handler_win.h"
#include "hosting/osr/osr_renderer.h"
#include "platform/win/wingdi_wgl.h"

namespace client {

class OsrRenderHandlerGL : public OsrRenderHandlerWin {
 public:
  OsrRenderHandlerGL(const OsrRendererSettings& settings, HWND hwnd);
  ~OsrRenderHandlerGL() override;

  // Only keeps the browser; the context waits for the first paint.
  void Initialize(CefRefPtr<CefBrowser> browser);

  void SetSpin(float spin_x, float spin_y) override;
  void IncrementSpin(float spin_dx, float spin_dy) override;
  bool IsOverPopupWidget(int x, int y) const override;
  int GetPopupXOffset() const override;
  int GetPopupYOffset() const override;
  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) override;
  void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) override;
  void OnPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
               const CefRenderHandler::RectList& dirty_rects, const void* buffer, int width,
               int height) override;
  void OnAcceleratedPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
                          const CefRenderHandler::RectList& dirty_rects,
                          const CefAcceleratedPaintInfo& info) override;

 private:
  void Render() override;

  // Makes the device and rendering contexts once; false while the window does not exist.
  bool EnableGL();
  void DisableGL();

  // Makes the context current for its life; a swapping scope shows the frame when it ends.
  class ScopedGLContext {
   public:
    ScopedGLContext(HDC hdc, HGLRC hglrc, bool swap_buffers);
    ~ScopedGLContext();
    ScopedGLContext(const ScopedGLContext&) = delete;
    ScopedGLContext& operator=(const ScopedGLContext&) = delete;

   private:
    const HDC hdc_;
    const bool swap_buffers_;
  };

  OsrRenderer renderer_;
  HDC hdc_ = nullptr;
  HGLRC hrc_ = nullptr;
  bool painting_popup_ = false;
};

}  // namespace client
