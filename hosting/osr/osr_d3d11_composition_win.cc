// Layers, their composition and the frame buffer of shared textures.
#include "hosting/osr/osr_d3d11_win.h"

#include <algorithm>
#include <utility>

#include "platform/cef/cef_logging.h"

namespace client::d3d11 {

namespace {

// One vertex of a layer's quad, laid out to match the default effect's input layout: the position
// at offset 0 and the texture coordinate at offset 12.
struct SimpleVertex {
  float x, y, z;
  float u, v;
};
// The 20-byte stride handed to Geometry relies on there being no padding.
static_assert(sizeof(SimpleVertex) == 20);

}  // namespace

Layer::Layer(const std::shared_ptr<Device>& device, bool flip) : device_(device), flip_(flip) {
  // A layer has zero size until move is called, so its quad covers nothing.
  bounds_.x = bounds_.y = bounds_.width = bounds_.height = 0.0f;
}

Layer::~Layer() = default;

void Layer::attach(const std::shared_ptr<Composition>& parent) { composition_ = parent; }

void Layer::move(float x, float y, float width, float height) {
  bounds_.x = x;
  bounds_.y = y;
  bounds_.width = width;
  bounds_.height = height;
  // Rebuilt over the new bounds at the next render.
  geometry_.reset();
}

void Layer::tick(double /*t*/) {}

std::shared_ptr<Geometry> Layer::create_quad() {
  // From composition fractions (origin top left) to clip space (origin in the middle, y up).
  const float left = (bounds_.x * 2.0f) - 1.0f;
  // Example: x 0.7 and width 0.3 give left = 0.4 and right = 1.0; y 0.1 and height 0.2 give top =
  // 0.8 and bottom = 0.4.
  const float top = 1.0f - (bounds_.y * 2.0f);
  const float right = left + (bounds_.width * 2.0f);
  const float bottom = top - (bounds_.height * 2.0f);
  // With flip set, v runs from 1 at the top to 0 at the bottom, which turns the texture upside
  // down.
  const float top_v = flip_ ? 1.0f : 0.0f;
  const float bottom_v = flip_ ? 0.0f : 1.0f;
  // The order top-left, top-right, bottom-left, bottom-right makes the four-vertex triangle strip
  // into two triangles covering the rectangle.
  const SimpleVertex vertices[] = {
      {left, top, 1.0f, 0.0f, top_v},
      {right, top, 1.0f, 1.0f, top_v},
      {left, bottom, 1.0f, 0.0f, bottom_v},
      {right, bottom, 1.0f, 1.0f, bottom_v},
  };

  D3D11_BUFFER_DESC desc = {};
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.ByteWidth = sizeof(SimpleVertex) * 4;
  desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
  desc.CPUAccessFlags = 0;

  D3D11_SUBRESOURCE_DATA srd = {};
  srd.pSysMem = vertices;

  ID3D11Device* device = *device_;
  ComPtr<ID3D11Buffer> buffer;
  const HRESULT hr = device->CreateBuffer(&desc, &srd, buffer.GetAddressOf());
  // On failure there is no geometry, so render_texture calls create_quad again at the next render.
  if (FAILED(hr)) return nullptr;
  return std::make_shared<Geometry>(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, 4,
                                    static_cast<uint32_t>(sizeof(SimpleVertex)), std::move(buffer));
}

void Layer::render_texture(const std::shared_ptr<Context>& ctx,
                           const std::shared_ptr<Texture2D>& texture) {
  // The quad and the effect are made on first use and then reused; move is what discards the quad.
  if (!geometry_) geometry_ = create_quad();
  if (geometry_ && texture) {
    // The effect is made only once there is something to draw. The quad's vertex buffer, the
    // shaders and the texture are all bound before the draw call.
    if (!effect_) effect_ = device_->create_default_effect();
    geometry_->bind(ctx);
    effect_->bind(ctx);
    texture->bind(ctx);
    geometry_->draw();
  }
}

Composition::Composition(const std::shared_ptr<Device>& device, int width, int height)
    : width_(width), height_(height), device_(device) {}

void Composition::add_layer(const std::shared_ptr<Layer>& layer) {
  if (!layer) return;
  layers_.push_back(layer);
  // The composition must be owned by a shared_ptr, since shared_from_this is called; attach gives
  // it to the layer.
  layer->attach(shared_from_this());
}

bool Composition::remove_layer(const std::shared_ptr<Layer>& layer) {
  const size_t before = layers_.size();
  // Every entry equal to the layer is removed; the result is true when at least one was.
  layers_.erase(std::remove(layers_.begin(), layers_.end(), layer), layers_.end());
  return layers_.size() != before;
}

void Composition::resize(int width, int height) {
  width_ = width;
  // Only the stored size changes. Layers keep their fractions, so a pop-up stays placed by the old
  // size until set_bounds is called again.
  height_ = height;
}

void Composition::tick(double t) {
  for (const auto& layer : layers_) layer->tick(t);
}

void Composition::render(const std::shared_ptr<Context>& ctx) {
  // Layers draw in the order they were added, each over the ones before it.
  for (const auto& layer : layers_) layer->render(ctx);
}

FrameBuffer::FrameBuffer(const std::shared_ptr<Device>& device) : device_(device) {}

void FrameBuffer::on_paint(HANDLE shared_handle) {
  // A paint with a different handle replaces the texture, while the same handle keeps the one
  // already open, so a handle is opened once.
  if (shared_buffer_ && shared_buffer_->share_handle() != shared_handle) shared_buffer_.reset();
  if (!shared_buffer_) {
    shared_buffer_ = device_->open_shared_texture(shared_handle);
    // After a failed open the buffer stays empty, and the next paint tries again.
    if (!shared_buffer_) LOG(ERROR) << "d3d11: Could not open shared texture!";
  }
}

}  // namespace client::d3d11
