// The layers of the Direct3D 11 render handler: the browser's view and its pop-up, each drawing
// the texture that the engine shares for it.
#pragma once

#include <memory>

#include "hosting/osr/osr_d3d11_win.h"
#include "platform/cef/cef_types.h"

namespace client {

class BrowserLayer : public d3d11::Layer {
 public:
  explicit BrowserLayer(const std::shared_ptr<d3d11::Device>& device);

  void render(const std::shared_ptr<d3d11::Context>& ctx) override;
  // Takes the engine's new frame.
  void on_paint(HANDLE shared_handle);
  // The size of the current frame; 0 x 0 without one.
  std::pair<uint32_t, uint32_t> texture_size() const;

 private:
  std::shared_ptr<d3d11::FrameBuffer> frame_buffer_;
};

// A pop-up widget over the view, placed by device pixels and kept inside the composition.
class PopupLayer : public BrowserLayer {
 public:
  explicit PopupLayer(const std::shared_ptr<d3d11::Device>& device);

  void set_bounds(const CefRect& bounds);
  bool contains(int x, int y) const;
  int xoffset() const { return original_bounds_.x - bounds_.x; }
  int yoffset() const { return original_bounds_.y - bounds_.y; }

 private:
  CefRect original_bounds_;
  CefRect bounds_;
};

}  // namespace client
