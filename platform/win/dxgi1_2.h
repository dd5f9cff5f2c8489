// DXGI 1.2: swap chains described apart from their window.
#pragma once

#include "platform/win/dxgi.h"

// STRETCH scales the buffers to the window's size; NONE shows them unscaled at the top left and
// needs a flip swap effect.
enum DXGI_SCALING {
  DXGI_SCALING_STRETCH = 0,
  DXGI_SCALING_NONE = 1,
};

enum DXGI_ALPHA_MODE {
  DXGI_ALPHA_MODE_UNSPECIFIED = 0,
  // Colors must already be multiplied by alpha: half-transparent red is (0.5, 0, 0, 0.5), not (1,
  // 0, 0, 0.5).
  DXGI_ALPHA_MODE_PREMULTIPLIED = 1,
};

// Unlike DXGI_SWAP_CHAIN_DESC, it names no window and no refresh rate; the window is passed to
// CreateSwapChainForHwnd.
struct DXGI_SWAP_CHAIN_DESC1 {
  UINT Width;
  UINT Height;
  DXGI_FORMAT Format;
  BOOL Stereo;
  DXGI_SAMPLE_DESC SampleDesc;
  DXGI_USAGE BufferUsage;
  UINT BufferCount;
  DXGI_SCALING Scaling;
  DXGI_SWAP_EFFECT SwapEffect;
  DXGI_ALPHA_MODE AlphaMode;
  UINT Flags;
};

struct DXGI_SWAP_CHAIN_FULLSCREEN_DESC;
class IDXGIOutput;

// Adds no methods, so a chain from CreateSwapChainForHwnd is driven through IDXGISwapChain's
// Present, GetBuffer and ResizeBuffers.
class IDXGISwapChain1 : public IDXGISwapChain {};

class IDXGIFactory2 : public IDXGIFactory1 {
 public:
  // A null `fullscreen_desc` makes the chain windowed; a null `restrict_to_output` lets it show on
  // any output.
  virtual HRESULT CreateSwapChainForHwnd(IUnknown* device, HWND window,
                                         const DXGI_SWAP_CHAIN_DESC1* desc,
                                         const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreen_desc,
                                         IDXGIOutput* restrict_to_output,
                                         IDXGISwapChain1** swap_chain) = 0;
};

inline constexpr IID IID_IDXGIFactory2 = {
    0x50c83a1c, 0xe072, 0x4c48, {0x87, 0xb0, 0x36, 0x30, 0xfa, 0x36, 0xa6, 0xd0}};
template <>
inline constexpr const IID* kInterfaceId<IDXGIFactory2> = &IID_IDXGIFactory2;
inline constexpr IID IID_IDXGISwapChain1 = {
    0x790a45f7, 0x0d42, 0x4876, {0x98, 0x3a, 0x0a, 0x55, 0xcf, 0xe6, 0xf4, 0xaa}};
template <>
inline constexpr const IID* kInterfaceId<IDXGISwapChain1> = &IID_IDXGISwapChain1;
