// DXGI as the Direct3D 11 layer calls it: the device's adapter and factory, swap chains for a
// window, and shared resources.
#pragma once

#include "platform/win/unknwn.h"
#include "platform/win/windef.h"

// Values follow DXGI's numbering, so they are not consecutive; 0 (UNKNOWN) also means "keep the
// current format" where a call accepts it.
enum DXGI_FORMAT {
  DXGI_FORMAT_UNKNOWN = 0,
  DXGI_FORMAT_R32G32B32_FLOAT = 6,
  DXGI_FORMAT_R32G32_FLOAT = 16,
  DXGI_FORMAT_R8G8B8A8_UNORM = 28,
  // Blue sits in the lowest byte of each 32-bit pixel, the reverse of R8G8B8A8_UNORM's red-first
  // order.
  DXGI_FORMAT_B8G8R8A8_UNORM = 87,
};

// A rate as a fraction, e.g. Numerator 60 with Denominator 1 for 60 Hz, or 59940 over 1000 for
// 59.94 Hz.
struct DXGI_RATIONAL {
  UINT Numerator;
  UINT Denominator;
};

enum DXGI_MODE_SCANLINE_ORDER { DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED = 0 };
enum DXGI_MODE_SCALING { DXGI_MODE_SCALING_UNSPECIFIED = 0 };

// In a windowed swap chain, a Width and Height of 0 take the size of the output window's client
// area.
struct DXGI_MODE_DESC {
  UINT Width;
  UINT Height;
  DXGI_RATIONAL RefreshRate;
  DXGI_FORMAT Format;
  DXGI_MODE_SCANLINE_ORDER ScanlineOrdering;
  DXGI_MODE_SCALING Scaling;
};

// Count 1 with Quality 0 means no multisampling, the only setting the flip swap effects accept.
struct DXGI_SAMPLE_DESC {
  UINT Count;
  UINT Quality;
};

using DXGI_USAGE = UINT;
// A bit in the UINT usage mask, so further usage bits can be ORed in.
constexpr DXGI_USAGE DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x00000020;

// The flip effects (3 and 4) need a BufferCount of at least 2; DISCARD and SEQUENTIAL work with 1.
enum DXGI_SWAP_EFFECT {
  DXGI_SWAP_EFFECT_DISCARD = 0,
  DXGI_SWAP_EFFECT_SEQUENTIAL = 1,
  DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3,
  DXGI_SWAP_EFFECT_FLIP_DISCARD = 4,
};

// The input to IDXGIFactory::CreateSwapChain, and what IDXGISwapChain::GetDesc fills in for an
// existing chain.
struct DXGI_SWAP_CHAIN_DESC {
  DXGI_MODE_DESC BufferDesc;
  DXGI_SAMPLE_DESC SampleDesc;
  DXGI_USAGE BufferUsage;
  UINT BufferCount;
  HWND OutputWindow;
  BOOL Windowed;
  DXGI_SWAP_EFFECT SwapEffect;
  UINT Flags;
};

// Tells adapters apart while the machine runs; both halves must match for two LUIDs to be the same
// adapter.
struct LUID {
  DWORD LowPart;
  LONG HighPart;
};

struct DXGI_ADAPTER_DESC {
  WCHAR Description[128];
  UINT VendorId;
  UINT DeviceId;
  UINT SubSysId;
  UINT Revision;
  SIZE_T DedicatedVideoMemory;
  SIZE_T DedicatedSystemMemory;
  SIZE_T SharedSystemMemory;
  LUID AdapterLuid;
};

// MakeWindowAssociation: DXGI does not switch to full screen on Alt+Enter.
constexpr UINT DXGI_MWA_NO_ALT_ENTER = 1 << 1;

class IDXGIObject : public IUnknown {
 public:
  // Walks up DXGI's object tree, e.g. from an adapter to the factory that made it, and returns the
  // parent as `riid` with a reference the caller must release.
  virtual HRESULT GetParent(REFIID riid, void** parent) = 0;
};

class IDXGIAdapter : public IDXGIObject {
 public:
  virtual HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) = 0;
};

class IDXGIDevice : public IDXGIObject {
 public:
  // The usual path to a factory for a device: query the Direct3D device for IDXGIDevice, call
  // GetAdapter, then call the adapter's GetParent for IDXGIFactory, so the swap chain lives on the
  // device's adapter.
  virtual HRESULT GetAdapter(IDXGIAdapter** adapter) = 0;
};

class IDXGISwapChain : public IDXGIObject {
 public:
  // The device the swap chain was made for.
  virtual HRESULT GetDevice(REFIID riid, void** device) = 0;
  // A sync_interval of 0 presents at once; 1 to 4 waits for that many vertical blanks.
  virtual HRESULT Present(UINT sync_interval, UINT flags) = 0;
  // Index 0 is the back buffer to render into; the reference it returns must be released before
  // ResizeBuffers can succeed.
  virtual HRESULT GetBuffer(UINT buffer, REFIID riid, void** surface) = 0;
  virtual HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc) = 0;
  // DXGI_FORMAT_UNKNOWN keeps the format; every view of the buffers must be released first.
  virtual HRESULT ResizeBuffers(UINT buffer_count, UINT width, UINT height, DXGI_FORMAT format,
                                UINT flags) = 0;
};

class IDXGIFactory : public IDXGIObject {
 public:
  // Applies only when called on the factory that created the swap chain, which GetParent reaches
  // from the chain.
  virtual HRESULT MakeWindowAssociation(HWND window, UINT flags) = 0;
  virtual HRESULT CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc,
                                  IDXGISwapChain** swap_chain) = 0;
};

// Declares no members of its own; it gives the factory its own IID and lets IDXGIFactory2 derive
// from it.
class IDXGIFactory1 : public IDXGIFactory {};

class IDXGIResource : public IDXGIObject {
 public:
  // The handle is not an NT handle, so OpenSharedResource1 does not open it and CloseHandle does
  // not close it.
  virtual HRESULT GetSharedHandle(HANDLE* shared_handle) = 0;
};

// Each IID is tied to its interface through kInterfaceId, so typed lookups need no IID spelled
// out.
inline constexpr IID IID_IDXGIObject = {
    0xaec22fb8, 0x76f3, 0x4639, {0x9b, 0xe0, 0x28, 0xeb, 0x43, 0xa6, 0x7a, 0x2e}};
template <>
inline constexpr const IID* kInterfaceId<IDXGIObject> = &IID_IDXGIObject;
inline constexpr IID IID_IDXGIAdapter = {
    0x2411e7e1, 0x12ac, 0x4ccf, {0xbd, 0x14, 0x97, 0x98, 0xe8, 0x53, 0x4d, 0xc0}};
template <>
inline constexpr const IID* kInterfaceId<IDXGIAdapter> = &IID_IDXGIAdapter;
inline constexpr IID IID_IDXGIDevice = {
    0x54ec77fa, 0x1377, 0x44e6, {0x8c, 0x32, 0x88, 0xfd, 0x5f, 0x44, 0xc8, 0x4c}};
template <>
inline constexpr const IID* kInterfaceId<IDXGIDevice> = &IID_IDXGIDevice;
inline constexpr IID IID_IDXGISwapChain = {
    0x310d36a0, 0xd2e7, 0x4c0a, {0xaa, 0x04, 0x6a, 0x9d, 0x23, 0xb8, 0x88, 0x6a}};
template <>
inline constexpr const IID* kInterfaceId<IDXGISwapChain> = &IID_IDXGISwapChain;
inline constexpr IID IID_IDXGIFactory = {
    0x7b7166ec, 0x21c7, 0x44ae, {0xb2, 0x1a, 0xc9, 0xae, 0x32, 0x1a, 0xe3, 0x69}};
template <>
inline constexpr const IID* kInterfaceId<IDXGIFactory> = &IID_IDXGIFactory;
inline constexpr IID IID_IDXGIFactory1 = {
    0x770aae78, 0xf26f, 0x4dba, {0xa8, 0x29, 0x25, 0x3c, 0x83, 0xd1, 0xb3, 0x87}};
template <>
inline constexpr const IID* kInterfaceId<IDXGIFactory1> = &IID_IDXGIFactory1;
inline constexpr IID IID_IDXGIResource = {
    0x035f3ab4, 0x482e, 0x4e50, {0xb4, 0x1f, 0x8a, 0x7f, 0x8b, 0xd8, 0x96, 0x0b}};
template <>
inline constexpr const IID* kInterfaceId<IDXGIResource> = &IID_IDXGIResource;
