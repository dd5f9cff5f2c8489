// Direct3D 11 as recording objects: devices, the immediate context with the pipeline state of
// each draw, buffers, views, shaders and textures shared by handle. Everything runs on the
// caller's thread under one lock; the reference counts are COM's.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/win/d3d11_1.h"
#include "platform/win/sim/d3d11_internal.h"
#include "platform/win/sim/d3d11_sim.h"
#include "platform/win/sim/sim_internal.h"

namespace win_sim::internal::graphics {

// The shared state is allocated once and never deleted, so it stays usable during static
// destruction.
State& TheState() {
  static State* const state = new State();
  return *state;
}
std::atomic<int> g_live{0};

// Appends under the state lock; the calls stay in order until ResetD3D11 clears them.
void Record(const char* function, const std::string& arguments) {
  Lock lock(TheState().mutex);
  TheState().calls.push_back({function, arguments});
}

// Formats a value in lower-case hex; for example, 255 gives "0xff".
std::string Hex(unsigned long value) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%lx", value);
  return text;
}

// Returns the failure set for `function` through InjectedFailure, as an HRESULT. A value of 0,
// like no entry, means the call goes ahead normally.
std::optional<HRESULT> Injected(const char* function) {
  // A failure of 0 is none (a test's way of taking it back).
  if (auto error = win_sim::internal::InjectedFailure(function); error && *error != 0) {
    return static_cast<HRESULT>(*error);
  }
  return std::nullopt;
}

}  // namespace win_sim::internal::graphics

using namespace win_sim::internal::graphics;  // NOLINT(build/namespaces): its own parts

namespace {

// Releases a held reference, if any, and always leaves the slot null.
template <class T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}
// AddRef runs before the old reference is released. If `value` is already in the slot and the slot
// holds its last reference, releasing first would destroy it.
template <class T>
void Assign(T*& slot, T* value) {
  if (value) value->AddRef();
  SafeRelease(slot);
  slot = value;
}

// A buffer's bytes are fixed when it is created; Draw reads its vertex floats from them.
class SimBuffer : public Com<ID3D11Buffer> {
 public:
  explicit SimBuffer(std::string bytes) : bytes_(std::move(bytes)) {}
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

class SimShaderResourceView : public Com<ID3D11ShaderResourceView> {
 public:
  // Each view holds a reference to its texture for its own lifetime, so the texture stays alive
  // while the view is bound.
  explicit SimShaderResourceView(SimTexture* texture) : texture_(texture) { texture_->AddRef(); }
  ~SimShaderResourceView() override { texture_->Release(); }
  SimTexture* texture() const { return texture_; }

 private:
  SimTexture* texture_;
};

class SimRenderTargetView : public Com<ID3D11RenderTargetView> {
 public:
  explicit SimRenderTargetView(SimTexture* texture) : texture_(texture) { texture_->AddRef(); }
  ~SimRenderTargetView() override { texture_->Release(); }
  SimTexture* texture() const { return texture_; }

 private:
  SimTexture* texture_;
};

class SimVertexShader : public Com<ID3D11VertexShader> {};
class SimPixelShader : public Com<ID3D11PixelShader> {};
class SimInputLayout : public Com<ID3D11InputLayout> {};
class SimSamplerState : public Com<ID3D11SamplerState> {};
class SimBlendState : public Com<ID3D11BlendState> {};

// The immediate context: the pipeline state it holds references to, and the draws.
class SimContext : public Com<ID3D11DeviceContext> {
 public:
  // Drops every pipeline reference the context holds when the context is destroyed.
  ~SimContext() override { ClearState(); }

  void VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const*, UINT) override {
    Lock lock(TheState().mutex);
    Assign(vs_, shader);
  }
  void PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const*, UINT) override {
    Lock lock(TheState().mutex);
    Assign(ps_, shader);
  }
  void PSSetShaderResources(UINT start, UINT count,
                            ID3D11ShaderResourceView* const* views) override {
    Lock lock(TheState().mutex);
    // Only slot 0 is tracked; a call with another start slot leaves the bound view unchanged.
    if (start == 0 && count >= 1 && views) Assign(srv_, views[0]);
  }
  void PSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers) override {
    Lock lock(TheState().mutex);
    if (start == 0 && count >= 1 && samplers) Assign(sampler_, samplers[0]);
  }
  void IASetInputLayout(ID3D11InputLayout* layout) override {
    Lock lock(TheState().mutex);
    Assign(layout_, layout);
  }
  void IASetVertexBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers,
                          const UINT* strides, const UINT* offsets) override {
    Lock lock(TheState().mutex);
    if (start != 0 || count < 1 || !buffers) return;
    Assign(vb_, buffers[0]);
    // A null strides or offsets array records 0.
    stride_ = strides ? strides[0] : 0;
    offset_ = offsets ? offsets[0] : 0;
  }
  void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) override {
    Lock lock(TheState().mutex);
    topology_ = topology;
  }
  // Each draw records a snapshot of the bound state at that moment into the pending frame; later
  // state changes do not alter it.
  void Draw(UINT vertex_count, UINT start_vertex) override {
    Lock lock(TheState().mutex);
    win_sim::D3D11Draw draw{};
    draw.vertex_count = vertex_count;
    draw.start_vertex = start_vertex;
    draw.topology = topology_;
    draw.stride = stride_;
    if (vb_) {
      const std::string& bytes = static_cast<SimBuffer*>(vb_)->bytes();
      // The bound buffer is read as floats from the bind offset to its end. For example, a 12-byte
      // buffer bound at offset 4 gives two floats. The recorded stride does not affect this
      // reading.
      for (size_t at = offset_; at + sizeof(float) <= bytes.size(); at += sizeof(float)) {
        float value;
        std::memcpy(&value, bytes.data() + at, sizeof(float));
        draw.vertices.push_back(value);
      }
    }
    // The texture is identified by its shared handle, so tests compare it with
    // CreateSharedTexture's result.
    draw.texture = srv_ ? static_cast<SimShaderResourceView*>(srv_)->texture()->shared() : nullptr;
    draw.vertex_shader = vs_ != nullptr;
    draw.pixel_shader = ps_ != nullptr;
    draw.input_layout = layout_ != nullptr;
    draw.blend_state = blend_ != nullptr;
    draw.sampler = sampler_ != nullptr;
    draw.render_target = rtv_ != nullptr;
    draw.viewport = viewport_;
    TheState().pending.draws.push_back(draw);
  }
  void OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views,
                          ID3D11DepthStencilView*) override {
    Lock lock(TheState().mutex);
    // A count of 0 or a null array unbinds the render target.
    Assign(rtv_, count >= 1 && views ? views[0] : static_cast<ID3D11RenderTargetView*>(nullptr));
  }
  void OMSetBlendState(ID3D11BlendState* state, const FLOAT[4], UINT) override {
    Lock lock(TheState().mutex);
    Assign(blend_, state);
  }
  void RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports) override {
    Lock lock(TheState().mutex);
    // Only the first viewport is kept; a count of 0 leaves the previous one in place.
    if (count >= 1 && viewports) viewport_ = viewports[0];
  }
  void ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4]) override {
    Lock lock(TheState().mutex);
    if (!view) return;
    // The colour is recorded whichever view is passed; only a null view is skipped.
    TheState().pending.clears.push_back({color[0], color[1], color[2], color[3]});
  }

 private:
  void ClearState() {
    SafeRelease(vs_);
    SafeRelease(ps_);
    SafeRelease(srv_);
    SafeRelease(sampler_);
    SafeRelease(layout_);
    SafeRelease(vb_);
    SafeRelease(rtv_);
    SafeRelease(blend_);
  }

  ID3D11VertexShader* vs_ = nullptr;
  ID3D11PixelShader* ps_ = nullptr;
  ID3D11ShaderResourceView* srv_ = nullptr;
  ID3D11SamplerState* sampler_ = nullptr;
  ID3D11InputLayout* layout_ = nullptr;
  ID3D11Buffer* vb_ = nullptr;
  UINT stride_ = 0;
  UINT offset_ = 0;
  D3D_PRIMITIVE_TOPOLOGY topology_ = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
  ID3D11RenderTargetView* rtv_ = nullptr;
  ID3D11BlendState* blend_ = nullptr;
  D3D11_VIEWPORT viewport_ = {};
};
// Creation methods record each call before validating it, so rejected calls also appear in
// D3D11Calls.
class SimDevice : public Com<ID3D11Device1> {
 public:
  HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                       ID3D11Buffer** buffer) override {
    Record("CreateBuffer", desc ? std::to_string(desc->ByteWidth) + " usage " +
                                      std::to_string(desc->Usage) + " bind " +
                                      std::to_string(desc->BindFlags)
                                : "");
    if (!desc || !buffer || desc->ByteWidth == 0) return E_INVALIDARG;
    std::string bytes(desc->ByteWidth, '\0');
    // Without initial data the buffer is ByteWidth zero bytes; with it, exactly ByteWidth bytes
    // are copied from pSysMem.
    if (data && data->pSysMem) std::memcpy(bytes.data(), data->pSysMem, desc->ByteWidth);
    *buffer = new SimBuffer(std::move(bytes));
    return S_OK;
  }
  HRESULT CreateShaderResourceView(ID3D11Resource* resource,
                                   const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                   ID3D11ShaderResourceView** view) override {
    Record("CreateShaderResourceView",
           desc ? std::to_string(desc->Format) + " dim " + std::to_string(desc->ViewDimension) +
                      " mip " + std::to_string(desc->Texture2D.MostDetailedMip) + " levels " +
                      std::to_string(desc->Texture2D.MipLevels)
                : "");
    if (!resource || !view) return E_INVALIDARG;
    // The resource is taken to be a SimTexture. A view of a texture without the shader-resource
    // bind flag fails with E_INVALIDARG.
    auto* texture = static_cast<SimTexture*>(static_cast<ID3D11Texture2D*>(resource));
    D3D11_TEXTURE2D_DESC texture_desc;
    texture->GetDesc(&texture_desc);
    if (!(texture_desc.BindFlags & D3D11_BIND_SHADER_RESOURCE)) return E_INVALIDARG;
    *view = new SimShaderResourceView(texture);
    return S_OK;
  }
  HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                 ID3D11RenderTargetView** view) override {
    Record("CreateRenderTargetView",
           desc ? std::to_string(desc->Format) + " dim " + std::to_string(desc->ViewDimension)
                : "default");
    if (!resource || !view) return E_INVALIDARG;
    // The injected failure is checked only after the arguments are valid, so null arguments still
    // give E_INVALIDARG.
    if (auto error = Injected("CreateRenderTargetView")) return *error;
    *view = new SimRenderTargetView(static_cast<SimTexture*>(static_cast<ID3D11Texture2D*>(resource)));
    return S_OK;
  }
  HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* code,
                            SIZE_T length, ID3D11InputLayout** layout) override {
    Record("CreateInputLayout", std::to_string(count));
    if (!elements || !code || length == 0 || !layout) return E_INVALIDARG;
    Lock lock(TheState().mutex);
    // Each layout replaces the previous one in the state; LastInputLayout returns only the newest.
    TheState().layout.clear();
    for (UINT i = 0; i < count; ++i) {
      // Only each element's semantic name and aligned byte offset are kept.
      TheState().layout.emplace_back(elements[i].SemanticName, elements[i].AlignedByteOffset);
    }
    *layout = new SimInputLayout();
    return S_OK;
  }
  HRESULT CreateVertexShader(const void* code, SIZE_T length, ID3D11ClassLinkage*,
                             ID3D11VertexShader** shader) override {
    Record("CreateVertexShader", std::to_string(length));
    if (!code || length == 0 || !shader) return E_INVALIDARG;
    *shader = new SimVertexShader();
    return S_OK;
  }
  HRESULT CreatePixelShader(const void* code, SIZE_T length, ID3D11ClassLinkage*,
                            ID3D11PixelShader** shader) override {
    Record("CreatePixelShader", std::to_string(length));
    if (!code || length == 0 || !shader) return E_INVALIDARG;
    *shader = new SimPixelShader();
    return S_OK;
  }
  HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) override {
    Record("CreateBlendState", "");
    if (!desc || !state) return E_INVALIDARG;
    Lock lock(TheState().mutex);
    TheState().blend_desc = *desc;
    *state = new SimBlendState();
    return S_OK;
  }
  HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) override {
    Record("CreateSamplerState", "");
    if (!desc || !state) return E_INVALIDARG;
    Lock lock(TheState().mutex);
    TheState().sampler_desc = *desc;
    *state = new SimSamplerState();
    return S_OK;
  }
  HRESULT OpenSharedResource1(HANDLE handle, REFIID riid, void** resource) override {
    Record("OpenSharedResource1", Hex(reinterpret_cast<std::uintptr_t>(handle)));
    if (!resource) return E_POINTER;
    *resource = nullptr;
    // The injected failure is checked after `*resource` has been nulled, so a failed open always
    // leaves a null output.
    if (auto error = Injected("OpenSharedResource1")) return *error;
    Lock lock(TheState().mutex);
    auto it = TheState().shared.find(handle);
    if (it == TheState().shared.end()) return E_INVALIDARG;
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = it->second.width;
    desc.Height = it->second.height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    // Each open makes a new texture with one mip level, one slice and BGRA format, taking its size
    // and bind flags from the handle's record.
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc = {1, 0};
    desc.BindFlags = it->second.bind_flags;
    SimTexture* texture = new SimTexture(desc, handle);
    const HRESULT hr = riid == IID_ID3D11Texture2D ? texture->QueryInterface(riid, resource)
                                                   : E_NOINTERFACE;
    // Drops the creation reference. On success the caller holds the only reference, through
    // QueryInterface; on failure this releases the texture.
    texture->Release();
    // Only successful opens are counted for SharedTextureOpenCount.
    if (SUCCEEDED(hr)) ++it->second.opens;
    return hr;
  }

 protected:
  bool Supports(REFIID riid) override {
    Lock lock(TheState().mutex);
    // ID3D11Device1 is offered only when the adapter set by the test has `device1`.
    return riid == IID_ID3D11Device || (riid == IID_ID3D11Device1 && TheState().adapter.device1);
  }
  IUnknown* Other(REFIID riid) override {
    // Each query for IDXGIDevice returns a new object from NewDxgiDevice.
    if (riid == IID_IDXGIDevice) return NewDxgiDevice();
    return nullptr;
  }
};
}  // namespace

HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driver_type, HMODULE software,
                          UINT flags, const D3D_FEATURE_LEVEL* levels, UINT level_count,
                          UINT sdk_version, ID3D11Device** device, D3D_FEATURE_LEVEL* chosen,
                          ID3D11DeviceContext** context) {
  std::string arguments;
  for (UINT i = 0; levels && i < level_count; ++i) {
    // The requested levels are recorded in hex, separated by spaces, before the driver type, flags
    // and SDK version.
    arguments += (i ? " " : "") + Hex(levels[i]);
  }
  arguments += " driver " + std::to_string(driver_type) + " flags " + std::to_string(flags) +
               " sdk " + std::to_string(sdk_version) + (adapter || software ? " extras" : "");
  Record("D3D11CreateDevice", arguments);
  // The outputs are nulled before any check, so every failure leaves them null.
  if (device) *device = nullptr;
  if (context) *context = nullptr;
  if (auto error = Injected("D3D11CreateDevice")) return *error;
  if (sdk_version != D3D11_SDK_VERSION || driver_type != D3D_DRIVER_TYPE_HARDWARE) return E_INVALIDARG;
  win_sim::D3D11Adapter caps;
  {
    Lock lock(TheState().mutex);
    caps = TheState().adapter;
  }
  std::optional<D3D_FEATURE_LEVEL> level;
  for (UINT i = 0; levels && i < level_count; ++i) {
    // Every entry is checked, even after a level has been chosen, so listing 11_1 for an adapter
    // without `knows_level_11_1` fails the call.
    if (levels[i] == D3D_FEATURE_LEVEL_11_1 && !caps.knows_level_11_1) return E_INVALIDARG;
    // The first listed level the adapter supports is chosen. For example, with max_level 10_1 and
    // the list 11_0, 10_1, 10_0, the result is 10_1.
    if (!level && levels[i] <= caps.max_level) level = levels[i];
  }
  // With no list, the level is the adapter's maximum, capped at 11_0.
  if (!levels || level_count == 0) level = std::min(caps.max_level, D3D_FEATURE_LEVEL_11_0);
  if (!level) return static_cast<HRESULT>(0x887A0004u);  // DXGI_ERROR_UNSUPPORTED
  if (chosen) *chosen = *level;
  if (device) *device = new SimDevice();
  if (context) *context = new SimContext();
  return S_OK;
}

namespace win_sim {

void SetD3D11Adapter(const D3D11Adapter& adapter) {
  Lock lock(TheState().mutex);
  TheState().adapter = adapter;
}

HANDLE CreateSharedTexture(UINT width, UINT height, UINT bind_flags) {
  Lock lock(TheState().mutex);
  // Handles are spaced 4 apart and never reused; ResetD3D11 does not rewind next_shared.
  TheState().next_shared += 4;
  HANDLE handle = reinterpret_cast<HANDLE>(TheState().next_shared);
  TheState().shared[handle] = {width, height, bind_flags};
  return handle;
}

int SharedTextureOpenCount(HANDLE handle) {
  Lock lock(TheState().mutex);
  auto it = TheState().shared.find(handle);
  // An unknown handle reads as 0 opens.
  return it == TheState().shared.end() ? 0 : it->second.opens;
}

std::vector<D3D11Call> D3D11Calls() {
  Lock lock(TheState().mutex);
  return TheState().calls;
}

std::vector<D3D11Call> D3D11Calls(const std::string& function) {
  Lock lock(TheState().mutex);
  std::vector<D3D11Call> result;
  for (const auto& call : TheState().calls) {
    if (call.function == function) result.push_back(call);
  }
  return result;
}

std::vector<D3D11Frame> PresentedFrames() {
  Lock lock(TheState().mutex);
  return TheState().frames;
}

D3D11Frame PendingFrame() {
  Lock lock(TheState().mutex);
  return TheState().pending;
}

// Read from the atomic counter without taking the state lock.
int LiveD3D11Objects() { return g_live.load(); }

D3D11_BLEND_DESC LastBlendDesc() {
  Lock lock(TheState().mutex);
  return TheState().blend_desc;
}

D3D11_SAMPLER_DESC LastSamplerDesc() {
  Lock lock(TheState().mutex);
  return TheState().sampler_desc;
}

std::vector<std::pair<std::string, UINT>> LastInputLayout() {
  Lock lock(TheState().mutex);
  return TheState().layout;
}

namespace internal {
// Clears the recorded calls, frames, shared textures and last descriptions, and restores the
// default adapter. The live-object count and the next shared handle are left unchanged.
void ResetD3D11() {
  Lock lock(TheState().mutex);
  TheState().adapter = D3D11Adapter();
  TheState().calls.clear();
  TheState().frames.clear();
  TheState().pending = {};
  TheState().shared.clear();
  TheState().swap_chains.clear();
  TheState().blend_desc = {};
  TheState().sampler_desc = {};
  TheState().layout.clear();
}
}  // namespace internal

}  // namespace win_sim
