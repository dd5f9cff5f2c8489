// The Direct3D 11 render handler: composites the textures that the engine shares (the view and a
// pop-up) into the off-screen window's swap chain; no pixel passes through the CPU.
#pragma once

#include <memory>

#include "hosting/osr/osr_browser_layer_win.h"
#include "hosting/osr/osr_d3d11_win.h"
#include "hosting/osr/osr_render_handler_win.h"

namespace client {

class OsrRenderHandlerD3D11 : public OsrRenderHandlerWin {
 public:
  OsrRenderHandlerD3D11(const OsrRendererSettings& settings, HWND hwnd);

  // False when no device or no swap chain for the window can be made; the window then uses
  // OpenGL.
  bool Initialize(CefRefPtr<CefBrowser> browser, int width, int height);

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

  uint64_t start_time_ = 0;
  std::shared_ptr<d3d11::Device> device_;
  std::shared_ptr<d3d11::SwapChain> swap_chain_;
  std::shared_ptr<d3d11::Composition> composition_;
  std::shared_ptr<BrowserLayer> browser_layer_;
  std::shared_ptr<PopupLayer> popup_layer_;
};

}  // namespace client
