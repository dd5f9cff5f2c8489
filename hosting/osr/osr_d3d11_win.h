// A thin object layer over Direct3D 11 and DXGI for drawing the textures that the engine shares in
// off-screen mode: the device, a swap chain for the window, shaders compiled at run time, textured
// quads and a composition of layers drawn in order. Every COM object is held by a ComPtr; all of
// it runs on the engine's UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win/d3d11.h"
#include "platform/win/d3dcompiler.h"
#include "platform/win/windef.h"
#include "platform/win/wrl/client.h"

namespace client::d3d11 {

class Composition;
class Effect;
class Geometry;
class SwapChain;
class Texture2D;

using Microsoft::WRL::ComPtr;

struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

// The device's immediate context.
class Context {
 public:
  explicit Context(ComPtr<ID3D11DeviceContext> ctx);
  operator ID3D11DeviceContext*() const { return ctx_.Get(); }

 private:
  const ComPtr<ID3D11DeviceContext> ctx_;
};

class Device {
 public:
  // A hardware device at the best feature level from 11_1 down to 10_0; null when none.
  static std::shared_ptr<Device> create();

  Device(ComPtr<ID3D11Device> device, ComPtr<ID3D11DeviceContext> context);
  operator ID3D11Device*() const { return device_.Get(); }

  // The adapter's description, "n/a" when it cannot be read.
  std::string adapter_name() const;
  std::shared_ptr<Context> immediate_context() const { return ctx_; }

  // A width or height below 1 takes the window's client size. Null on failure.
  std::shared_ptr<SwapChain> create_swapchain(HWND window, int width = 0, int height = 0);
  // The texture the engine shares by `handle`; null when it cannot be opened.
  std::shared_ptr<Texture2D> open_shared_texture(HANDLE handle);
  // Passes the vertex position and texture coordinate through and samples texture 0.
  std::shared_ptr<Effect> create_default_effect();
  std::shared_ptr<Effect> create_effect(const std::string& vertex_code,
                                        const std::string& vertex_entry,
                                        const std::string& vertex_model,
                                        const std::string& pixel_code,
                                        const std::string& pixel_entry,
                                        const std::string& pixel_model);
  // Compiled code, or null (no compiler, or the source does not compile).
  ComPtr<ID3DBlob> compile_shader(const std::string& source_code, const std::string& entry_point,
                                  const std::string& model);

 private:
  HMODULE lib_compiler_ = nullptr;
  const ComPtr<ID3D11Device> device_;
  const std::shared_ptr<Context> ctx_;
};

class SwapChain {
 public:
  SwapChain(ComPtr<IDXGISwapChain> swapchain, ComPtr<ID3D11RenderTargetView> rtv,
            ComPtr<ID3D11SamplerState> sampler, ComPtr<ID3D11BlendState> blender);

  void bind(const std::shared_ptr<Context>& ctx);
  void clear(float red, float green, float blue, float alpha);
  void present(int sync_interval);
  // Only to a new positive size; the size is kept only when the buffers were resized.
  void resize(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // False after a failed resize, until one succeeds: nothing can be drawn then.
  bool has_render_target() const { return rtv_ != nullptr; }

 private:
  const ComPtr<ID3D11SamplerState> sampler_;
  const ComPtr<ID3D11BlendState> blender_;
  const ComPtr<IDXGISwapChain> swapchain_;
  ComPtr<ID3D11RenderTargetView> rtv_;
  std::shared_ptr<Context> ctx_;
  int width_ = 0;
  int height_ = 0;
};

class Texture2D {
 public:
  // `opened_with`: the shared handle the texture was opened by (null for others).
  Texture2D(ComPtr<ID3D11Texture2D> tex, ComPtr<ID3D11ShaderResourceView> srv, HANDLE opened_with);

  uint32_t width() const;
  uint32_t height() const;
  // The handle the texture was opened by: DXGI's own query cannot give back an NT handle, so a
  // frame with the same handle would never match and reopen the texture every time.
  HANDLE share_handle() const { return share_handle_; }

  void bind(const std::shared_ptr<Context>& ctx);

 private:
  HANDLE share_handle_;
  const ComPtr<ID3D11Texture2D> texture_;
  const ComPtr<ID3D11ShaderResourceView> srv_;
  std::shared_ptr<Context> ctx_;
};

class Effect {
 public:
  Effect(ComPtr<ID3D11VertexShader> vsh, ComPtr<ID3D11PixelShader> psh,
         ComPtr<ID3D11InputLayout> layout);
  void bind(const std::shared_ptr<Context>& ctx);

 private:
  const ComPtr<ID3D11VertexShader> vsh_;
  const ComPtr<ID3D11PixelShader> psh_;
  const ComPtr<ID3D11InputLayout> layout_;
  std::shared_ptr<Context> ctx_;
};

class Geometry {
 public:
  Geometry(D3D_PRIMITIVE_TOPOLOGY primitive, uint32_t vertices, uint32_t stride,
           ComPtr<ID3D11Buffer> buffer);
  void bind(const std::shared_ptr<Context>& ctx);
  void draw();

 private:
  const D3D_PRIMITIVE_TOPOLOGY primitive_;
  const uint32_t vertices_;
  const uint32_t stride_;
  const ComPtr<ID3D11Buffer> buffer_;
  std::shared_ptr<Context> ctx_;
};

// Something drawn into a part of the composition; bounds are fractions of its size.
class Layer {
 public:
  Layer(const std::shared_ptr<Device>& device, bool flip);
  virtual ~Layer();

  void attach(const std::shared_ptr<Composition>& parent);
  std::shared_ptr<Composition> composition() const { return composition_.lock(); }
  Rect bounds() const { return bounds_; }

  virtual void move(float x, float y, float width, float height);
  virtual void tick(double t);
  virtual void render(const std::shared_ptr<Context>& ctx) = 0;

 protected:
  // Draws the texture as a quad over the bounds.
  void render_texture(const std::shared_ptr<Context>& ctx,
                      const std::shared_ptr<Texture2D>& texture);

  const std::shared_ptr<Device> device_;
  const bool flip_;
  Rect bounds_;
  std::shared_ptr<Geometry> geometry_;
  std::shared_ptr<Effect> effect_;

 private:
  // The quad over the bounds, as a triangle strip.
  std::shared_ptr<Geometry> create_quad();

  std::weak_ptr<Composition> composition_;
};

// Layers drawn in the order they were added (later ones over earlier ones). Always created shared.
class Composition : public std::enable_shared_from_this<Composition> {
 public:
  Composition(const std::shared_ptr<Device>& device, int width = 0, int height = 0);

  int width() const { return width_; }
  int height() const { return height_; }

  void add_layer(const std::shared_ptr<Layer>& layer);
  bool remove_layer(const std::shared_ptr<Layer>& layer);
  void resize(int width, int height);
  void tick(double t);
  void render(const std::shared_ptr<Context>& ctx);

 private:
  int width_;
  int height_;
  const std::shared_ptr<Device> device_;
  std::vector<std::shared_ptr<Layer>> layers_;
};

// The texture the engine shares for a view or a pop-up, reopened only when the handle changes.
class FrameBuffer {
 public:
  explicit FrameBuffer(const std::shared_ptr<Device>& device);
  void on_paint(HANDLE shared_handle);
  const std::shared_ptr<Texture2D>& texture() const { return shared_buffer_; }

 private:
  const std::shared_ptr<Device> device_;
  std::shared_ptr<Texture2D> shared_buffer_;
};

}  // namespace client::d3d11
