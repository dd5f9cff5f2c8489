/*
 * Builds a Direct3D 11 device, a swap chain for the window and a composition holding the view
 * layer, then composites the engine's shared textures into that swap chain. Each accelerated paint
 * hands its texture to the view or pop-up layer and renders at once. The pop-up layer exists only
 * between a show and a hide, so the pop-up queries answer false or 0 outside that span.
 */
#include "hosting/osr/osr_render_handler_win_d3d11.h"

#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/util_win.h"

namespace client {

OsrRenderHandlerD3D11::OsrRenderHandlerD3D11(const OsrRendererSettings& settings, HWND hwnd)
    : OsrRenderHandlerWin(settings, hwnd) {}

bool OsrRenderHandlerD3D11::Initialize(CefRefPtr<CefBrowser> browser, int width, int height) {
  CEF_REQUIRE_UI_THREAD();

  // Each failure returns before SetBrowser, so a handler that cannot draw never starts a frame
  // timer.
  device_ = d3d11::Device::create();
  if (!device_) return false;

  // The window's client size.
  swap_chain_ = device_->create_swapchain(hwnd(), 0, 0);
  if (!swap_chain_) return false;

  browser_layer_ = std::make_shared<BrowserLayer>(device_);
  composition_ = std::make_shared<d3d11::Composition>(device_, width, height);
  composition_->add_layer(browser_layer_);
  // The view covers the whole composition.
  browser_layer_->move(0.0f, 0.0f, 1.0f, 1.0f);

  // The composition time that Render passes to tick counts from here, in seconds.
  start_time_ = NowMicroseconds();
  SetBrowser(browser);
  return true;
}

void OsrRenderHandlerD3D11::SetSpin(float /*spin_x*/, float /*spin_y*/) {}

void OsrRenderHandlerD3D11::IncrementSpin(float /*spin_dx*/, float /*spin_dy*/) {}

bool OsrRenderHandlerD3D11::IsOverPopupWidget(int x, int y) const {
  return popup_layer_ && popup_layer_->contains(x, y);
}

int OsrRenderHandlerD3D11::GetPopupXOffset() const {
  return popup_layer_ ? popup_layer_->xoffset() : 0;
}

int OsrRenderHandlerD3D11::GetPopupYOffset() const {
  return popup_layer_ ? popup_layer_->yoffset() : 0;
}

void OsrRenderHandlerD3D11::OnPopupShow(CefRefPtr<CefBrowser> /*browser*/, bool show) {
  CEF_REQUIRE_UI_THREAD();
  if (show) {
    // Each show makes a fresh layer with no texture yet, which the next pop-up paint fills.
    popup_layer_ = std::make_shared<PopupLayer>(device_);
    composition_->add_layer(popup_layer_);
  } else {
    composition_->remove_layer(popup_layer_);
    popup_layer_.reset();
    // Rendering now makes the removed pop-up disappear without waiting for the next view frame.
    Render();
  }
}

void OsrRenderHandlerD3D11::OnPopupSize(CefRefPtr<CefBrowser> /*browser*/, const CefRect& rect) {
  CEF_REQUIRE_UI_THREAD();
  if (popup_layer_) popup_layer_->set_bounds(rect);
}

void OsrRenderHandlerD3D11::OnPaint(CefRefPtr<CefBrowser> /*browser*/,
                                    CefRenderHandler::PaintElementType /*type*/,
                                    const CefRenderHandler::RectList& /*dirty_rects*/,
                                    const void* /*buffer*/, int /*width*/, int /*height*/) {
  // Frames come as shared textures (OnAcceleratedPaint).
}

void OsrRenderHandlerD3D11::OnAcceleratedPaint(CefRefPtr<CefBrowser> /*browser*/,
                                               CefRenderHandler::PaintElementType type,
                                               const CefRenderHandler::RectList& /*dirty_rects*/,
                                               const CefAcceleratedPaintInfo& info) {
  CEF_REQUIRE_UI_THREAD();
  if (type == PET_POPUP) {
    // A pop-up frame that arrives while no pop-up is shown has no layer to go to and is dropped.
    if (!popup_layer_) return;
    popup_layer_->on_paint(info.shared_texture_handle);
  } else {
    browser_layer_->on_paint(info.shared_texture_handle);
  }
  Render();
}

void OsrRenderHandlerD3D11::Render() {
  // Composition time in seconds.
  const double t = static_cast<double>(NowMicroseconds() - start_time_) / 1000000.0;
  composition_->tick(t);

  auto ctx = device_->immediate_context();
  swap_chain_->bind(ctx);

  // The composition and swap chain follow the size of the last view texture, so after the engine
  // resizes its view the next render shows it at the new size.
  const auto [width, height] = browser_layer_->texture_size();
  composition_->resize(static_cast<int>(width), static_cast<int>(height));
  swap_chain_->resize(static_cast<int>(width), static_cast<int>(height));

  // Nothing is drawn while a failed resize left the swap chain without a target.
  if (swap_chain_->has_render_target()) {
    swap_chain_->clear(0.0f, 0.0f, 1.0f, 1.0f);
    composition_->render(ctx);
  }

  // Waits for vertical sync unless the engine's frames are driven by the begin-frame timer.
  swap_chain_->present(send_begin_frame() ? 0 : 1);
}

}  // namespace client
