// DXGI as recording objects: factories, adapters, swap chains with their back buffers, and the
// DXGI side of devices and textures. Everything runs on the caller's thread under the graphics'
// lock; the reference counts are COM's.
#include <algorithm>

#include "platform/win/dxgi1_2.h"
#include "platform/win/sim/d3d11_internal.h"
#include "platform/win/sim/d3d11_sim.h"
#include "platform/win/winuser.h"

namespace win_sim::internal::graphics {
namespace {

// The DXGI side of a texture. It knows legacy shared handles only: the NT handle a texture was
// opened with is not among them.
class SimResource : public Com<IDXGIResource> {
 public:
  // Holds a reference on the texture for the wrapper's whole life and drops it in the destructor.
  explicit SimResource(SimTexture* texture) : texture_(texture) { texture_->AddRef(); }
  ~SimResource() override { texture_->Release(); }
  HRESULT GetParent(REFIID, void**) override { return E_NOINTERFACE; }
  // Clears *handle and fails with DXGI_ERROR_INVALID_CALL for every texture, so no shared handle
  // is ever handed out.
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

}  // namespace

// Each request for IDXGIResource builds a new SimResource with its own reference on this texture.
// Any other interface yields null.
IUnknown* SimTexture::Other(REFIID riid) {
  if (riid == IID_IDXGIResource) return new SimResource(this);
  return nullptr;
}

namespace {

// Owns one back-buffer texture and a reference on the device. Its index_ points into
// TheState().swap_chains, so the recorded SwapChainInfo follows the chain's size and lifetime.
class SimSwapChain : public Com<IDXGISwapChain1> {
 public:
  SimSwapChain(IUnknown* device, size_t index, UINT width, UINT height, DXGI_FORMAT format)
      : device_(device), index_(index), format_(format) {
    device_->AddRef();
    MakeBuffer(width, height);
  }
  // Marks the recorded entry dead rather than erasing it. This keeps the indexes of the other
  // chains valid, and SwapChains() still reports the chain with alive false.
  ~SimSwapChain() override {
    Lock lock(TheState().mutex);
    TheState().swap_chains[index_].alive = false;
    buffer_->Release();
    device_->Release();
  }
  HRESULT GetParent(REFIID, void**) override { return E_NOINTERFACE; }
  HRESULT GetDevice(REFIID riid, void** device) override {
    return device_->QueryInterface(riid, device);
  }
  // Moves the pending frame into frames, stamped with this chain's current size and the sync
  // interval. It then clears pending so the next frame starts empty.
  HRESULT Present(UINT sync_interval, UINT flags) override {
    Lock lock(TheState().mutex);
    Record("Present", std::to_string(sync_interval) + " " + std::to_string(flags));
    TheState().pending.sync_interval = sync_interval;
    TheState().pending.width = width_;
    TheState().pending.height = height_;
    TheState().frames.push_back(TheState().pending);
    TheState().pending = {};
    return S_OK;
  }
  // Only buffer 0 exists. The reference QueryInterface hands out must be released before
  // ResizeBuffers will succeed.
  HRESULT GetBuffer(UINT buffer, REFIID riid, void** surface) override {
    if (!surface) return E_POINTER;
    *surface = nullptr;
    if (buffer != 0) return DXGI_ERROR_INVALID_CALL;
    return buffer_->QueryInterface(riid, surface);
  }
  // Size and format come from the object's fields, which ResizeBuffers updates; everything else
  // comes from the entry recorded at creation. Windowed is always reported TRUE and Flags 0,
  // whatever was requested.
  HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc) override {
    if (!desc) return E_INVALIDARG;
    Lock lock(TheState().mutex);
    const win_sim::SwapChainInfo& info = TheState().swap_chains[index_];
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
    Lock lock(TheState().mutex);
    // The call is recorded before the injected-error and reference checks, so attempts that fail
    // are logged too.
    Record("ResizeBuffers", std::to_string(count) + " " + std::to_string(width) + "x" +
                                std::to_string(height) + " " + std::to_string(format) + " " +
                                std::to_string(flags));
    if (auto error = Injected("ResizeBuffers")) return *error;
    // Every reference to a back buffer (views, bound targets) must be gone.
    if (buffer_->refs() != 1) return DXGI_ERROR_INVALID_CALL;
    // DXGI_FORMAT_UNKNOWN keeps the current format, e.g. going from 800x600 to 1024x768 with
    // UNKNOWN keeps the old format. It must be set before MakeBuffer, which reads format_.
    if (format != DXGI_FORMAT_UNKNOWN) format_ = format;
    // The count and flags are only recorded; a single new buffer of the new size replaces the old
    // one.
    buffer_->Release();
    MakeBuffer(width, height);
    win_sim::SwapChainInfo& info = TheState().swap_chains[index_];
    info.width = width_;
    info.height = height_;
    return S_OK;
  }

 protected:
  bool Supports(REFIID riid) override {
    return riid == IID_IDXGISwapChain || riid == IID_IDXGISwapChain1 || riid == IID_IDXGIObject;
  }

 private:
  // Stores the size and creates the texture from the current format_. The chain keeps the only
  // reference it holds, and the back_buffer flag marks the texture as a swap chain's buffer.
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

// The caller holds the state mutex. Entries are never removed, so the returned index stays valid
// for the chain's lifetime.
size_t AddSwapChainLocked(const win_sim::SwapChainInfo& info) {
  TheState().swap_chains.push_back(info);
  return TheState().swap_chains.size() - 1;
}

class SimFactory;

class SimAdapter : public Com<IDXGIAdapter> {
 public:
  HRESULT GetParent(REFIID riid, void** parent) override;
  // At most 127 characters are copied, so the 128-element Description always ends in a terminator;
  // longer names are cut short.
  HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) override {
    if (!desc) return E_INVALIDARG;
    Lock lock(TheState().mutex);
    *desc = {};
    const std::wstring& name = TheState().adapter.description;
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
  // The flags land on every recorded chain of that window, dead ones included. A window with no
  // chain yet keeps nothing, yet S_OK is still returned.
  HRESULT MakeWindowAssociation(HWND window, UINT flags) override {
    Lock lock(TheState().mutex);
    Record("MakeWindowAssociation", std::to_string(flags));
    for (auto& info : TheState().swap_chains) {
      if (info.window == window) info.window_association = flags;
    }
    return S_OK;
  }
  HRESULT CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc,
                          IDXGISwapChain** swap_chain) override {
    Lock lock(TheState().mutex);
    // The call is recorded even when it then fails; the failure order is null output, bad device,
    // desc or window, then the injected error.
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
  // Works like CreateSwapChain, but also marks for_hwnd and records scaling. The fullscreen
  // description and the output are ignored.
  HRESULT CreateSwapChainForHwnd(IUnknown* device, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                 const DXGI_SWAP_CHAIN_FULLSCREEN_DESC*, IDXGIOutput*,
                                 IDXGISwapChain1** swap_chain) override {
    Lock lock(TheState().mutex);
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
  // IDXGIFactory2 is answered only while the state's adapter.factory2 is set; the older factory
  // interfaces are always answered.
  bool Supports(REFIID riid) override {
    Lock lock(TheState().mutex);
    return riid == IID_IDXGIFactory || riid == IID_IDXGIFactory1 || riid == IID_IDXGIObject ||
           (riid == IID_IDXGIFactory2 && TheState().adapter.factory2);
  }
};

// Each call makes a fresh factory. QueryInterface takes the caller's reference and Release drops
// the construction's, so on failure the factory is destroyed, and on success the caller holds the
// only reference.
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
  // Each call hands out a new adapter that the caller owns.
  HRESULT GetAdapter(IDXGIAdapter** adapter) override {
    if (!adapter) return E_POINTER;
    *adapter = new SimAdapter();
    return S_OK;
  }

 protected:
  bool Supports(REFIID riid) override { return riid == IID_IDXGIDevice || riid == IID_IDXGIObject; }
};
}  // namespace

// Returns a new DXGI device each time. Its GetParent fails, and GetAdapter gives a fresh
// SimAdapter.
IUnknown* NewDxgiDevice() { return new SimDxgiDevice(); }

}  // namespace win_sim::internal::graphics

namespace win_sim {

// Returns a copy taken under the lock, in creation order, including dead chains with alive false.
std::vector<SwapChainInfo> SwapChains() {
  using internal::graphics::Lock;
  using internal::graphics::TheState;
  Lock lock(TheState().mutex);
  return TheState().swap_chains;
}

}  // namespace win_sim
