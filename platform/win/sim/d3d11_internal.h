// Shared parts of the simulated Direct3D 11, DXGI and shader compiler: the recorded state under
// one lock, the graphics objects' reference-counting base and the texture both APIs hand out.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/d3d11_1.h"
#include "platform/win/dxgi1_2.h"
#include "platform/win/sim/d3d11_sim.h"
#include "platform/win/wrl/implements.h"

namespace win_sim::internal::graphics {

constexpr HRESULT DXGI_ERROR_INVALID_CALL = static_cast<HRESULT>(0x887A0001u);

using Lock = std::lock_guard<std::recursive_mutex>;

struct SharedTexture {
  UINT width;
  UINT height;
  UINT bind_flags;
  int opens = 0;
};

// What the simulated graphics record; every member under `mutex`. Everything runs on the caller's
// thread.
struct State {
  std::recursive_mutex mutex;
  D3D11Adapter adapter;
  std::vector<D3D11Call> calls;
  std::vector<D3D11Frame> frames;
  D3D11Frame pending;
  D3D11_BLEND_DESC blend_desc = {};
  D3D11_SAMPLER_DESC sampler_desc = {};
  std::vector<std::pair<std::string, UINT>> layout;
  std::map<HANDLE, SharedTexture> shared;
  std::uintptr_t next_shared = 0x5A000;
  std::vector<SwapChainInfo> swap_chains;
};
State& TheState();
// Graphics objects alive now.
extern std::atomic<int> g_live;

void Record(const char* function, const std::string& arguments);
std::string Hex(unsigned long value);  // NOLINT(runtime/int): ULONG
// The failure a test injected into `function`, if any.
std::optional<HRESULT> Injected(const char* function);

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

// A texture: a swap chain's back buffer, a shared texture opened by handle, or another one. Its
// DXGI side is answered by the DXGI part.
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

// The DXGI device of a Direct3D device (referenced).
IUnknown* NewDxgiDevice();

}  // namespace win_sim::internal::graphics
