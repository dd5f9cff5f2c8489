/*
 * Draws the engine's shared frames as layers of a composition. BrowserLayer keeps a frame buffer,
 * on_paint points it at the newest shared texture, and render draws that texture over the layer's
 * quad. PopupLayer clamps the pop-up rectangle into the composition in device pixels and hands
 * move the matching composition fractions. It keeps the unclamped rectangle too, so the shift from
 * clamping can be read back through xoffset and yoffset.
 */
#include "hosting/osr/osr_browser_layer_win.h"

namespace client {

BrowserLayer::BrowserLayer(const std::shared_ptr<d3d11::Device>& device)
    : d3d11::Layer(device, false),
      frame_buffer_(std::make_shared<d3d11::FrameBuffer>(device)) {}

void BrowserLayer::render(const std::shared_ptr<d3d11::Context>& ctx) {
  // When the frame buffer has no texture yet, render_texture draws nothing.
  render_texture(ctx, frame_buffer_->texture());
}

void BrowserLayer::on_paint(HANDLE shared_handle) { frame_buffer_->on_paint(shared_handle); }

std::pair<uint32_t, uint32_t> BrowserLayer::texture_size() const {
  const auto& texture = frame_buffer_->texture();
  if (!texture) return {0, 0};
  return {texture->width(), texture->height()};
}

PopupLayer::PopupLayer(const std::shared_ptr<d3d11::Device>& device) : BrowserLayer(device) {}

void PopupLayer::set_bounds(const CefRect& bounds) {
  // Without a composition there is no size to clamp against, so the call is ignored and the
  // earlier bounds stay.
  const auto comp = composition();
  if (!comp) return;

  const float outer_width = static_cast<float>(comp->width());
  const float outer_height = static_cast<float>(comp->height());
  if (outer_width <= 0 || outer_height <= 0) return;

  original_bounds_ = bounds;
  bounds_ = bounds;

  // Moved inside the composition; one wider or taller than it starts at its edge.
  if (bounds_.x < 0) bounds_.x = 0;
  if (bounds_.y < 0) bounds_.y = 0;
  // Example: a 300-wide pop-up at x = 900 in a 1000-wide composition ends at 1200, so x becomes
  // 700 and xoffset() then gives 200.
  if (bounds_.x + bounds_.width > comp->width()) bounds_.x = comp->width() - bounds_.width;
  if (bounds_.y + bounds_.height > comp->height()) bounds_.y = comp->height() - bounds_.height;
  // A pop-up wider than the composition gets a negative x from the line above; it is set back to 0
  // and overhangs the right edge.
  if (bounds_.x < 0) bounds_.x = 0;
  if (bounds_.y < 0) bounds_.y = 0;

  // Fractions of the composition, as move expects: x = 700 in 1000 pixels gives 0.7.
  const float x = bounds_.x / outer_width;
  const float y = bounds_.y / outer_height;
  const float w = bounds_.width / outer_width;
  const float h = bounds_.height / outer_height;
  move(x, y, w, h);
}

// A half-open test in device pixels against the clamped bounds: the right and bottom edges count
// as outside.
bool PopupLayer::contains(int x, int y) const {
  return (x >= bounds_.x) && (x < (bounds_.x + bounds_.width)) && (y >= bounds_.y) &&
         (y < (bounds_.y + bounds_.height));
}

}  // namespace client
