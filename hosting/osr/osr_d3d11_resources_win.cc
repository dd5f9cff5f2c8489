// Textures, effects and geometry bound to the immediate context for drawing.
#include "hosting/osr/osr_d3d11_win.h"

#include <utility>

namespace client::d3d11 {

Texture2D::Texture2D(ComPtr<ID3D11Texture2D> tex, ComPtr<ID3D11ShaderResourceView> srv,
                     HANDLE opened_with)
    : share_handle_(opened_with), texture_(std::move(tex)), srv_(std::move(srv)) {}

// Width and height are read from the texture's description on each call rather than stored.
uint32_t Texture2D::width() const {
  D3D11_TEXTURE2D_DESC desc;
  texture_->GetDesc(&desc);
  return desc.Width;
}

uint32_t Texture2D::height() const {
  D3D11_TEXTURE2D_DESC desc;
  texture_->GetDesc(&desc);
  return desc.Height;
}

void Texture2D::bind(const std::shared_ptr<Context>& ctx) {
  // The context is kept, and Geometry::draw likewise uses the context its own bind stored.
  ctx_ = ctx;
  ID3D11DeviceContext* d3d11_ctx = *ctx;
  // A texture opened without a shader-resource view leaves slot 0 as it was.
  if (srv_) {
    ID3D11ShaderResourceView* views[1] = {srv_.Get()};
    d3d11_ctx->PSSetShaderResources(0, 1, views);
  }
}

Effect::Effect(ComPtr<ID3D11VertexShader> vsh, ComPtr<ID3D11PixelShader> psh,
               ComPtr<ID3D11InputLayout> layout)
    : vsh_(std::move(vsh)), psh_(std::move(psh)), layout_(std::move(layout)) {}

void Effect::bind(const std::shared_ptr<Context>& ctx) {
  ctx_ = ctx;
  ID3D11DeviceContext* d3d11_ctx = *ctx;
  // The input layout and both shaders are set together. A shader that failed to compile is null
  // here, which unbinds that stage.
  d3d11_ctx->IASetInputLayout(layout_.Get());
  d3d11_ctx->VSSetShader(vsh_.Get(), nullptr, 0);
  d3d11_ctx->PSSetShader(psh_.Get(), nullptr, 0);
}

Geometry::Geometry(D3D_PRIMITIVE_TOPOLOGY primitive, uint32_t vertices, uint32_t stride,
                   ComPtr<ID3D11Buffer> buffer)
    : primitive_(primitive), vertices_(vertices), stride_(stride), buffer_(std::move(buffer)) {}

void Geometry::bind(const std::shared_ptr<Context>& ctx) {
  ctx_ = ctx;
  ID3D11DeviceContext* d3d11_ctx = *ctx;
  ID3D11Buffer* buffers[1] = {buffer_.Get()};
  const uint32_t offset = 0;
  // Slot 0 uses the stride given at construction, which is 20 bytes for a layer's quad.
  d3d11_ctx->IASetVertexBuffers(0, 1, buffers, &stride_, &offset);
  d3d11_ctx->IASetPrimitiveTopology(primitive_);
}

void Geometry::draw() {
  // Uses the context stored by bind, so bind must be called first.
  ID3D11DeviceContext* d3d11_ctx = *ctx_;
  d3d11_ctx->Draw(vertices_, 0);
}

}  // namespace client::d3d11
