// The swap chain of the off-screen window and the resources that the layers draw with.
#include "hosting/osr/osr_d3d11_win.h"

#include <utility>

#include "platform/cef/cef_logging.h"

namespace client::d3d11 {

SwapChain::SwapChain(ComPtr<IDXGISwapChain> swapchain, ComPtr<ID3D11RenderTargetView> rtv,
                     ComPtr<ID3D11SamplerState> sampler, ComPtr<ID3D11BlendState> blender)
    : sampler_(std::move(sampler)),
      blender_(std::move(blender)),
      swapchain_(std::move(swapchain)),
      rtv_(std::move(rtv)) {}

// Sets the render target, blend state and sampler. It also keeps the context for clear and resize,
// which CHECK that bind has run.
void SwapChain::bind(const std::shared_ptr<Context>& ctx) {
  ctx_ = ctx;
  ID3D11DeviceContext* d3d11_ctx = *ctx_;

  ID3D11RenderTargetView* rtv[1] = {rtv_.Get()};
  d3d11_ctx->OMSetRenderTargets(1, rtv, nullptr);

  if (blender_) {
    const float factor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // A sample mask of all ones; the ONE and INV_SRC_ALPHA blend modes set up in create_swapchain
    // do not read the blend factor.
    d3d11_ctx->OMSetBlendState(blender_.Get(), factor, 0xffffffff);
  }
  if (sampler_) {
    ID3D11SamplerState* samplers[1] = {sampler_.Get()};
    // Sampler slot 0 is the s0 register sampled by the default pixel shader.
    d3d11_ctx->PSSetSamplers(0, 1, samplers);
  }
}

void SwapChain::clear(float red, float green, float blue, float alpha) {
  ID3D11DeviceContext* d3d11_ctx = ctx_ ? static_cast<ID3D11DeviceContext*>(*ctx_) : nullptr;
  CHECK(d3d11_ctx);
  if (!rtv_) return;  // the last resize failed: there is no target to clear
  const float color[4] = {red, green, blue, alpha};
  d3d11_ctx->ClearRenderTargetView(rtv_.Get(), color);
}

// A sync interval of 0 presents at once, and 1 waits for the next vertical blank.
void SwapChain::present(int sync_interval) { swapchain_->Present(sync_interval, 0); }

void SwapChain::resize(int width, int height) {
  // Example: a minimised window reporting 0 x 0 keeps the old buffers, and a resize to the current
  // size does nothing.
  if (width <= 0 || height <= 0 || (width == width_ && height == height_)) return;

  ID3D11DeviceContext* d3d11_ctx = ctx_ ? static_cast<ID3D11DeviceContext*>(*ctx_) : nullptr;
  CHECK(d3d11_ctx);

  // The buffers can be resized only when nothing refers to them any more.
  d3d11_ctx->OMSetRenderTargets(0, nullptr, nullptr);
  rtv_.Reset();

  DXGI_SWAP_CHAIN_DESC desc;
  swapchain_->GetDesc(&desc);
  // A buffer count of 0 keeps the existing count, and the format and flags are carried over from
  // the current description.
  HRESULT hr = swapchain_->ResizeBuffers(0, width, height, desc.BufferDesc.Format, desc.Flags);
  if (FAILED(hr)) {
    LOG(ERROR) << "d3d11: Failed to resize swapchain (" << width << "x" << height << ")";
    // On failure rtv_ stays empty, so clear does nothing. width_ also keeps the old size, so the
    // same resize is tried again next time.
    return;
  }

  ComPtr<ID3D11Texture2D> buffer;
  hr = swapchain_->GetBuffer(0, IID_ID3D11Texture2D,
                             reinterpret_cast<void**>(buffer.GetAddressOf()));
  if (FAILED(hr)) {
    LOG(ERROR) << "d3d11: Failed to resize swapchain (" << width << "x" << height << ")";
    return;
  }

  ComPtr<ID3D11Device> device;
  hr = swapchain_->GetDevice(IID_ID3D11Device, reinterpret_cast<void**>(device.GetAddressOf()));
  if (FAILED(hr)) {
    LOG(ERROR) << "d3d11: Failed to resize swapchain (" << width << "x" << height << ")";
    return;
  }
  D3D11_RENDER_TARGET_VIEW_DESC vdesc = {};
  vdesc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
  vdesc.Texture2D.MipSlice = 0;
  vdesc.Format = desc.BufferDesc.Format;
  ComPtr<ID3D11RenderTargetView> view;
  hr = device->CreateRenderTargetView(buffer.Get(), &vdesc, view.GetAddressOf());
  if (FAILED(hr)) {
    LOG(ERROR) << "d3d11: Failed to resize swapchain (" << width << "x" << height << ")";
    return;
  }
  rtv_ = std::move(view);
  // Only a swap chain that really has the new size remembers it.
  width_ = width;
  height_ = height;

  ID3D11RenderTargetView* views[1] = {rtv_.Get()};
  // The new view was unbound above, so it is bound again, and the viewport is set to the new size
  // so drawing fills the whole buffer.
  d3d11_ctx->OMSetRenderTargets(1, views, nullptr);

  D3D11_VIEWPORT vp;
  vp.Width = static_cast<float>(width);
  vp.Height = static_cast<float>(height);
  vp.MinDepth = 0.0f;
  vp.MaxDepth = 1.0f;
  vp.TopLeftX = 0;
  vp.TopLeftY = 0;
  d3d11_ctx->RSSetViewports(1, &vp);
}

}  // namespace client::d3d11
