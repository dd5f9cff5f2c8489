// Direct3D 11, DXGI and the shader compiler as recording objects: devices, swap chains, shared
// textures and the pipeline state of each draw. Everything runs on the caller's thread under one
// lock; the reference counts are COM's.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "platform/win/d3d11_1.h"
#include "platform/win/d3dcompiler.h"
#include "platform/win/dxgi1_2.h"
#include "platform/win/sim/d3d11_sim.h"
#include "platform/win/sim/sim_internal.h"
#include "platform/win/wrl/implements.h"
#include "platform/win/winuser.h"

namespace {

constexpr HRESULT DXGI_ERROR_INVALID_CALL = static_cast<HRESULT>(0x887A0001u);

std::recursive_mutex g_mutex;
using Lock = std::lock_guard<std::recursive_mutex>;
std::atomic<int> g_live{0};
win_sim::D3D11Adapter g_adapter;
std::vector<win_sim::D3D11Call> g_calls;
std::vector<win_sim::D3D11Frame> g_frames;
win_sim::D3D11Frame g_pending;
D3D11_BLEND_DESC g_blend_desc = {};
D3D11_SAMPLER_DESC g_sampler_desc = {};
std::vector<std::pair<std::string, UINT>> g_layout;

struct SharedTexture {
  UINT width;
  UINT height;
  UINT bind_flags;
  int opens = 0;
};
std::map<HANDLE, SharedTexture> g_shared;
std::uintptr_t g_next_shared = 0x5A000;

void Record(const char* function, const std::string& arguments) {
  Lock lock(g_mutex);
  g_calls.push_back({function, arguments});
}

std::string Hex(unsigned long value) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%lx", value);
  return text;
}

std::optional<HRESULT> Injected(const char* function) {
  // A failure of 0 is none (a test's way of taking it back).
  if (auto error = win_sim::internal::InjectedFailure(function); error && *error != 0) {
    return static_cast<HRESULT>(*error);
  }
  return std::nullopt;
}

// A simulated graphics object, counted while it lives. QueryInterface answers IUnknown and the
// IIDs that Supports lists, which may depend on the simulated adapter (so not every interface the
// class derives from is answered).
template <class Interface>
class Com : public Microsoft::WRL::RuntimeClass<
                Microsoft::WRL::RuntimeClassFlags<Microsoft::WRL::ClassicCom>, Interface> {
 public:
  Com() { ++g_live; }
  ~Com() override { --g_live; }
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || Supports(riid)) {
      this->AddRef();
      *object = static_cast<Interface*>(this);
      return S_OK;
    }
    if (IUnknown* other = Other(riid)) {
      *object = other;  // already referenced
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  // The references held now.
  ULONG refs() {
    this->AddRef();
    return this->Release();
  }

 protected:
  virtual bool Supports(REFIID) { return false; }
  // Another object standing for another interface of this one (referenced), or null.
  virtual IUnknown* Other(REFIID) { return nullptr; }
};

template <class T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}
template <class T>
void Assign(T*& slot, T* value) {
  if (value) value->AddRef();
  SafeRelease(slot);
  slot = value;
}

class SimBlob : public Com<ID3D10Blob> {
 public:
  explicit SimBlob(std::string bytes) : bytes_(std::move(bytes)) {}
  LPVOID GetBufferPointer() override { return bytes_.data(); }
  SIZE_T GetBufferSize() override { return bytes_.size(); }

 private:
  std::string bytes_;
};

class SimDevice;
class SimSwapChain;

// A texture: a swap chain's back buffer, a shared texture opened by handle, or another one.
class SimTexture : public Com<ID3D11Texture2D> {
 public:
  SimTexture(const D3D11_TEXTURE2D_DESC& desc, HANDLE shared) : desc_(desc), shared_(shared) {}
  void GetDesc(D3D11_TEXTURE2D_DESC* desc) override {
    if (desc) *desc = desc_;
  }
  HANDLE shared() const { return shared_; }
  bool back_buffer = false;

 protected:
  bool Supports(REFIID riid) override { return riid == IID_ID3D11Texture2D; }
  IUnknown* Other(REFIID riid) override;

 private:
  D3D11_TEXTURE2D_DESC desc_;
  HANDLE shared_;
};

// The DXGI side of a texture. It knows legacy shared handles only: the NT handle a texture was
// opened with is not among them.
class SimResource : public Com<IDXGIResource> {
 public:
  explicit SimResource(SimTexture* texture) : texture_(texture) { texture_->AddRef(); }
  ~SimResource() override { texture_->Release(); }
  HRESULT GetParent(REFIID, void**) override { return E_NOINTERFACE; }
  HRESULT GetSharedHandle(HANDLE* handle) override {
    if (!handle) return E_INVALIDARG;
    *handle = nullptr;
    return DXGI_ERROR_INVALID_CALL;
  }

 protected:
  bool Supports(REFIID riid) override { return riid == IID_IDXGIResource; }

 private:
  SimTexture* texture_;
};

IUnknown* SimTexture::Other(REFIID riid) {
  if (riid == IID_IDXGIResource) return new SimResource(this);
  return nullptr;
}

class SimBuffer : public Com<ID3D11Buffer> {
 public:
  explicit SimBuffer(std::string bytes) : bytes_(std::move(bytes)) {}
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

class SimShaderResourceView : public Com<ID3D11ShaderResourceView> {
 public:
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
  ~SimContext() override { ClearState(); }

  void VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const*, UINT) override {
    Lock lock(g_mutex);
    Assign(vs_, shader);
  }
  void PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const*, UINT) override {
    Lock lock(g_mutex);
    Assign(ps_, shader);
  }
  void PSSetShaderResources(UINT start, UINT count,
                            ID3D11ShaderResourceView* const* views) override {
    Lock lock(g_mutex);
    if (start == 0 && count >= 1 && views) Assign(srv_, views[0]);
  }
  void PSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers) override {
    Lock lock(g_mutex);
    if (start == 0 && count >= 1 && samplers) Assign(sampler_, samplers[0]);
  }
  void IASetInputLayout(ID3D11InputLayout* layout) override {
    Lock lock(g_mutex);
    Assign(layout_, layout);
  }
  void IASetVertexBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers,
                          const UINT* strides, const UINT* offsets) override {
    Lock lock(g_mutex);
    if (start != 0 || count < 1 || !buffers) return;
    Assign(vb_, buffers[0]);
    stride_ = strides ? strides[0] : 0;
    offset_ = offsets ? offsets[0] : 0;
  }
  void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) override {
    Lock lock(g_mutex);
    topology_ = topology;
  }
  void Draw(UINT vertex_count, UINT start_vertex) override {
    Lock lock(g_mutex);
    win_sim::D3D11Draw draw{};
    draw.vertex_count = vertex_count;
    draw.start_vertex = start_vertex;
    draw.topology = topology_;
    draw.stride = stride_;
    if (vb_) {
      const std::string& bytes = static_cast<SimBuffer*>(vb_)->bytes();
      for (size_t at = offset_; at + sizeof(float) <= bytes.size(); at += sizeof(float)) {
        float value;
        std::memcpy(&value, bytes.data() + at, sizeof(float));
        draw.vertices.push_back(value);
      }
    }
    draw.texture = srv_ ? static_cast<SimShaderResourceView*>(srv_)->texture()->shared() : nullptr;
    draw.vertex_shader = vs_ != nullptr;
    draw.pixel_shader = ps_ != nullptr;
    draw.input_layout = layout_ != nullptr;
    draw.blend_state = blend_ != nullptr;
    draw.sampler = sampler_ != nullptr;
    draw.render_target = rtv_ != nullptr;
    draw.viewport = viewport_;
    g_pending.draws.push_back(draw);
  }
  void OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views,
                          ID3D11DepthStencilView*) override {
    Lock lock(g_mutex);
    Assign(rtv_, count >= 1 && views ? views[0] : static_cast<ID3D11RenderTargetView*>(nullptr));
  }
  void OMSetBlendState(ID3D11BlendState* state, const FLOAT[4], UINT) override {
    Lock lock(g_mutex);
    Assign(blend_, state);
  }
  void RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports) override {
    Lock lock(g_mutex);
    if (count >= 1 && viewports) viewport_ = viewports[0];
  }
  void ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4]) override {
    Lock lock(g_mutex);
    if (!view) return;
    g_pending.clears.push_back({color[0], color[1], color[2], color[3]});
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

struct SwapChainRecord {
  win_sim::SwapChainInfo info;
};
std::vector<SwapChainRecord> g_swap_chains;

class SimSwapChain : public Com<IDXGISwapChain1> {
 public:
  SimSwapChain(IUnknown* device, size_t index, UINT width, UINT height, DXGI_FORMAT format)
      : device_(device), index_(index), format_(format) {
    device_->AddRef();
    MakeBuffer(width, height);
  }
  ~SimSwapChain() override {
    Lock lock(g_mutex);
    g_swap_chains[index_].info.alive = false;
    buffer_->Release();
    device_->Release();
  }
  HRESULT GetParent(REFIID, void**) override { return E_NOINTERFACE; }
  HRESULT GetDevice(REFIID riid, void** device) override {
    return device_->QueryInterface(riid, device);
  }
  HRESULT Present(UINT sync_interval, UINT flags) override {
    Lock lock(g_mutex);
    Record("Present", std::to_string(sync_interval) + " " + std::to_string(flags));
    g_pending.sync_interval = sync_interval;
    g_pending.width = width_;
    g_pending.height = height_;
    g_frames.push_back(g_pending);
    g_pending = {};
    return S_OK;
  }
  HRESULT GetBuffer(UINT buffer, REFIID riid, void** surface) override {
    if (!surface) return E_POINTER;
    *surface = nullptr;
    if (buffer != 0) return DXGI_ERROR_INVALID_CALL;
    return buffer_->QueryInterface(riid, surface);
  }
  HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc) override {
    if (!desc) return E_INVALIDARG;
    Lock lock(g_mutex);
    const win_sim::SwapChainInfo& info = g_swap_chains[index_].info;
    *desc = {};
    desc->BufferDesc.Width = width_;
    desc->BufferDesc.Height = height_;
    desc->BufferDesc.Format = format_;
    desc->SampleDesc = {info.sample_count, 0};
    desc->BufferUsage = info.usage;
    desc->BufferCount = info.buffer_count;
    desc->OutputWindow = info.window;
    desc->Windowed = TRUE;
    desc->SwapEffect = info.swap_effect;
    desc->Flags = 0;
    return S_OK;
  }
  HRESULT ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format,
                        UINT flags) override {
    Lock lock(g_mutex);
    Record("ResizeBuffers", std::to_string(count) + " " + std::to_string(width) + "x" +
                                std::to_string(height) + " " + std::to_string(format) + " " +
                                std::to_string(flags));
    if (auto error = Injected("ResizeBuffers")) return *error;
    // Every reference to a back buffer (views, bound targets) must be gone.
    if (buffer_->refs() != 1) return DXGI_ERROR_INVALID_CALL;
    if (format != DXGI_FORMAT_UNKNOWN) format_ = format;
    buffer_->Release();
    MakeBuffer(width, height);
    win_sim::SwapChainInfo& info = g_swap_chains[index_].info;
    info.width = width_;
    info.height = height_;
    return S_OK;
  }

 protected:
  bool Supports(REFIID riid) override {
    return riid == IID_IDXGISwapChain || riid == IID_IDXGISwapChain1 || riid == IID_IDXGIObject;
  }

 private:
  void MakeBuffer(UINT width, UINT height) {
    width_ = width;
    height_ = height;
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format_;
    desc.SampleDesc = {1, 0};
    desc.BindFlags = D3D11_BIND_RENDER_TARGET;
    buffer_ = new SimTexture(desc, nullptr);
    buffer_->back_buffer = true;
  }

  IUnknown* const device_;
  const size_t index_;
  DXGI_FORMAT format_;
  UINT width_ = 0;
  UINT height_ = 0;
  SimTexture* buffer_ = nullptr;
};

size_t AddSwapChainLocked(const win_sim::SwapChainInfo& info) {
  g_swap_chains.push_back({info});
  return g_swap_chains.size() - 1;
}

class SimFactory;

class SimAdapter : public Com<IDXGIAdapter> {
 public:
  HRESULT GetParent(REFIID riid, void** parent) override;
  HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) override {
    if (!desc) return E_INVALIDARG;
    Lock lock(g_mutex);
    *desc = {};
    const std::wstring& name = g_adapter.description;
    const size_t n = std::min<size_t>(name.size(), 127);
    std::copy(name.begin(), name.begin() + n, desc->Description);
    desc->Description[n] = L'\0';
    desc->VendorId = 0x1414;
    return S_OK;
  }

 protected:
  bool Supports(REFIID riid) override { return riid == IID_IDXGIAdapter || riid == IID_IDXGIObject; }
};

class SimFactory : public Com<IDXGIFactory2> {
 public:
  HRESULT GetParent(REFIID, void**) override { return E_NOINTERFACE; }
  HRESULT MakeWindowAssociation(HWND window, UINT flags) override {
    Lock lock(g_mutex);
    Record("MakeWindowAssociation", std::to_string(flags));
    for (auto& record : g_swap_chains) {
      if (record.info.window == window) record.info.window_association = flags;
    }
    return S_OK;
  }
  HRESULT CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc,
                          IDXGISwapChain** swap_chain) override {
    Lock lock(g_mutex);
    Record("CreateSwapChain", desc ? std::to_string(desc->BufferDesc.Width) + "x" +
                                         std::to_string(desc->BufferDesc.Height)
                                   : "");
    if (!swap_chain) return E_POINTER;
    *swap_chain = nullptr;
    if (!device || !desc || !IsWindow(desc->OutputWindow)) return DXGI_ERROR_INVALID_CALL;
    if (auto error = Injected("CreateSwapChain")) return *error;
    win_sim::SwapChainInfo info{};
    info.window = desc->OutputWindow;
    info.width = desc->BufferDesc.Width;
    info.height = desc->BufferDesc.Height;
    info.format = desc->BufferDesc.Format;
    info.buffer_count = desc->BufferCount;
    info.usage = desc->BufferUsage;
    info.sample_count = desc->SampleDesc.Count;
    info.swap_effect = desc->SwapEffect;
    info.refresh = desc->BufferDesc.RefreshRate;
    info.windowed = desc->Windowed;
    info.alive = true;
    *swap_chain = new SimSwapChain(device, AddSwapChainLocked(info), info.width, info.height, info.format);
    return S_OK;
  }
  HRESULT CreateSwapChainForHwnd(IUnknown* device, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                 const DXGI_SWAP_CHAIN_FULLSCREEN_DESC*, IDXGIOutput*,
                                 IDXGISwapChain1** swap_chain) override {
    Lock lock(g_mutex);
    Record("CreateSwapChainForHwnd",
           desc ? std::to_string(desc->Width) + "x" + std::to_string(desc->Height) : "");
    if (!swap_chain) return E_POINTER;
    *swap_chain = nullptr;
    if (!device || !desc || !IsWindow(window)) return DXGI_ERROR_INVALID_CALL;
    if (auto error = Injected("CreateSwapChainForHwnd")) return *error;
    win_sim::SwapChainInfo info{};
    info.window = window;
    info.for_hwnd = true;
    info.width = desc->Width;
    info.height = desc->Height;
    info.format = desc->Format;
    info.buffer_count = desc->BufferCount;
    info.usage = desc->BufferUsage;
    info.sample_count = desc->SampleDesc.Count;
    info.swap_effect = desc->SwapEffect;
    info.scaling = desc->Scaling;
    info.alive = true;
    *swap_chain = new SimSwapChain(device, AddSwapChainLocked(info), info.width, info.height, info.format);
    return S_OK;
  }

 protected:
  bool Supports(REFIID riid) override {
    Lock lock(g_mutex);
    return riid == IID_IDXGIFactory || riid == IID_IDXGIFactory1 || riid == IID_IDXGIObject ||
           (riid == IID_IDXGIFactory2 && g_adapter.factory2);
  }
};

HRESULT SimAdapter::GetParent(REFIID riid, void** parent) {
  if (!parent) return E_POINTER;
  SimFactory* factory = new SimFactory();
  const HRESULT hr = factory->QueryInterface(riid, parent);
  factory->Release();
  return hr;
}

class SimDxgiDevice : public Com<IDXGIDevice> {
 public:
  HRESULT GetParent(REFIID, void**) override { return E_NOINTERFACE; }
  HRESULT GetAdapter(IDXGIAdapter** adapter) override {
    if (!adapter) return E_POINTER;
    *adapter = new SimAdapter();
    return S_OK;
  }

 protected:
  bool Supports(REFIID riid) override { return riid == IID_IDXGIDevice || riid == IID_IDXGIObject; }
};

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
    if (auto error = Injected("CreateRenderTargetView")) return *error;
    *view = new SimRenderTargetView(static_cast<SimTexture*>(static_cast<ID3D11Texture2D*>(resource)));
    return S_OK;
  }
  HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* code,
                            SIZE_T length, ID3D11InputLayout** layout) override {
    Record("CreateInputLayout", std::to_string(count));
    if (!elements || !code || length == 0 || !layout) return E_INVALIDARG;
    Lock lock(g_mutex);
    g_layout.clear();
    for (UINT i = 0; i < count; ++i) {
      g_layout.emplace_back(elements[i].SemanticName, elements[i].AlignedByteOffset);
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
    Lock lock(g_mutex);
    g_blend_desc = *desc;
    *state = new SimBlendState();
    return S_OK;
  }
  HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) override {
    Record("CreateSamplerState", "");
    if (!desc || !state) return E_INVALIDARG;
    Lock lock(g_mutex);
    g_sampler_desc = *desc;
    *state = new SimSamplerState();
    return S_OK;
  }
  HRESULT OpenSharedResource1(HANDLE handle, REFIID riid, void** resource) override {
    Record("OpenSharedResource1", Hex(reinterpret_cast<std::uintptr_t>(handle)));
    if (!resource) return E_POINTER;
    *resource = nullptr;
    if (auto error = Injected("OpenSharedResource1")) return *error;
    Lock lock(g_mutex);
    auto it = g_shared.find(handle);
    if (it == g_shared.end()) return E_INVALIDARG;
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = it->second.width;
    desc.Height = it->second.height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc = {1, 0};
    desc.BindFlags = it->second.bind_flags;
    SimTexture* texture = new SimTexture(desc, handle);
    const HRESULT hr = riid == IID_ID3D11Texture2D ? texture->QueryInterface(riid, resource)
                                                   : E_NOINTERFACE;
    texture->Release();
    if (SUCCEEDED(hr)) ++it->second.opens;
    return hr;
  }

 protected:
  bool Supports(REFIID riid) override {
    Lock lock(g_mutex);
    return riid == IID_ID3D11Device || (riid == IID_ID3D11Device1 && g_adapter.device1);
  }
  IUnknown* Other(REFIID riid) override {
    if (riid == IID_IDXGIDevice) return new SimDxgiDevice();
    return nullptr;
  }
};

// --- The shader compiler ---

HRESULT WINAPI SimD3DCompile(LPCVOID source, SIZE_T source_size, LPCSTR source_name,
                             const D3D_SHADER_MACRO* defines, ID3DInclude* include,
                             LPCSTR entry_point, LPCSTR target, UINT flags1, UINT flags2,
                             ID3DBlob** code, ID3DBlob** error_messages) {
  const std::string entry = entry_point ? entry_point : "";
  const std::string model = target ? target : "";
  Record("D3DCompile", entry + " " + model + " " + std::to_string(flags1) + " " +
                           std::to_string(flags2) + " " + std::to_string(source_size) +
                           (source_name || defines || include ? " extras" : ""));
  if (code) *code = nullptr;
  if (error_messages) *error_messages = nullptr;
  if (!source || !code || source_size == 0) return E_INVALIDARG;
  // The text and its terminating zero; the entry point must be defined in it.
  const std::string text(static_cast<const char*>(source), source_size - 1);
  std::optional<HRESULT> error = Injected("D3DCompile");
  if (!error && text.find(" " + entry + "(") == std::string::npos) error = E_FAIL;
  if (error) {
    if (error_messages) *error_messages = new SimBlob("error X3501: '" + entry + "': entrypoint not found");
    return *error;
  }
  *code = new SimBlob("DXBC " + model + " " + entry);
  return S_OK;
}

}  // namespace

HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driver_type, HMODULE software,
                          UINT flags, const D3D_FEATURE_LEVEL* levels, UINT level_count,
                          UINT sdk_version, ID3D11Device** device, D3D_FEATURE_LEVEL* chosen,
                          ID3D11DeviceContext** context) {
  std::string arguments;
  for (UINT i = 0; levels && i < level_count; ++i) {
    arguments += (i ? " " : "") + Hex(levels[i]);
  }
  arguments += " driver " + std::to_string(driver_type) + " flags " + std::to_string(flags) +
               " sdk " + std::to_string(sdk_version) + (adapter || software ? " extras" : "");
  Record("D3D11CreateDevice", arguments);
  if (device) *device = nullptr;
  if (context) *context = nullptr;
  if (auto error = Injected("D3D11CreateDevice")) return *error;
  if (sdk_version != D3D11_SDK_VERSION || driver_type != D3D_DRIVER_TYPE_HARDWARE) return E_INVALIDARG;
  win_sim::D3D11Adapter caps;
  {
    Lock lock(g_mutex);
    caps = g_adapter;
  }
  std::optional<D3D_FEATURE_LEVEL> level;
  for (UINT i = 0; levels && i < level_count; ++i) {
    if (levels[i] == D3D_FEATURE_LEVEL_11_1 && !caps.knows_level_11_1) return E_INVALIDARG;
    if (!level && levels[i] <= caps.max_level) level = levels[i];
  }
  if (!levels || level_count == 0) level = std::min(caps.max_level, D3D_FEATURE_LEVEL_11_0);
  if (!level) return static_cast<HRESULT>(0x887A0004u);  // DXGI_ERROR_UNSUPPORTED
  if (chosen) *chosen = *level;
  if (device) *device = new SimDevice();
  if (context) *context = new SimContext();
  return S_OK;
}

FARPROC win_sim::internal::SimulatedD3DCompile() {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&SimD3DCompile));
}

namespace win_sim {

void SetD3D11Adapter(const D3D11Adapter& adapter) {
  Lock lock(g_mutex);
  g_adapter = adapter;
}

HANDLE CreateSharedTexture(UINT width, UINT height, UINT bind_flags) {
  Lock lock(g_mutex);
  g_next_shared += 4;
  HANDLE handle = reinterpret_cast<HANDLE>(g_next_shared);
  g_shared[handle] = {width, height, bind_flags};
  return handle;
}

int SharedTextureOpenCount(HANDLE handle) {
  Lock lock(g_mutex);
  auto it = g_shared.find(handle);
  return it == g_shared.end() ? 0 : it->second.opens;
}

std::vector<D3D11Call> D3D11Calls() {
  Lock lock(g_mutex);
  return g_calls;
}

std::vector<D3D11Call> D3D11Calls(const std::string& function) {
  Lock lock(g_mutex);
  std::vector<D3D11Call> result;
  for (const auto& call : g_calls) {
    if (call.function == function) result.push_back(call);
  }
  return result;
}

std::vector<SwapChainInfo> SwapChains() {
  Lock lock(g_mutex);
  std::vector<SwapChainInfo> result;
  for (const auto& record : g_swap_chains) result.push_back(record.info);
  return result;
}

std::vector<D3D11Frame> PresentedFrames() {
  Lock lock(g_mutex);
  return g_frames;
}

D3D11Frame PendingFrame() {
  Lock lock(g_mutex);
  return g_pending;
}

int LiveD3D11Objects() { return g_live.load(); }

D3D11_BLEND_DESC LastBlendDesc() {
  Lock lock(g_mutex);
  return g_blend_desc;
}

D3D11_SAMPLER_DESC LastSamplerDesc() {
  Lock lock(g_mutex);
  return g_sampler_desc;
}

std::vector<std::pair<std::string, UINT>> LastInputLayout() {
  Lock lock(g_mutex);
  return g_layout;
}

namespace internal {
void ResetD3D11() {
  Lock lock(g_mutex);
  g_adapter = D3D11Adapter();
  g_calls.clear();
  g_frames.clear();
  g_pending = {};
  g_shared.clear();
  g_swap_chains.clear();
  g_blend_desc = {};
  g_sampler_desc = {};
  g_layout.clear();
}
}  // namespace internal

}  // namespace win_sim
