// Controls of the simulated Direct3D 11, DXGI and shader compiler for tests: the adapter and what
// it supports, textures the engine shares by handle, and what the system drew. Nothing is
// rasterised: every frame is recorded as the clears and draws with the pipeline state they used.
// Failures: win_sim::FailSystemFunction(name, hresult) for "D3D11CreateDevice",
// "CreateSwapChainForHwnd", "CreateSwapChain", "ResizeBuffers", "CreateRenderTargetView",
// "OpenSharedResource1" and "D3DCompile"; win_sim::RemoveSystemLibrary(L"d3dcompiler_47.dll") and
// win_sim::RemoveSystemFunction("D3DCompile") take the compiler away. Reset by win_sim::Reset.
#pragma once

#include <string>
#include <vector>

#include "platform/win/d3d11.h"
#include "platform/win/dxgi1_2.h"

namespace win_sim {

// The adapter. Default: "Simulated Direct3D 11 Adapter", feature level 11_1, DXGI 1.2 factory,
// Direct3D 11.1 device.
struct D3D11Adapter {
  std::wstring description = L"Simulated Direct3D 11 Adapter";
  D3D_FEATURE_LEVEL max_level = D3D_FEATURE_LEVEL_11_1;
  // The runtime knows feature level 11_1 (Windows 8 and later); without it a list naming 11_1
  // fails with E_INVALIDARG.
  bool knows_level_11_1 = true;
  bool factory2 = true;  // IDXGIFactory2 (CreateSwapChainForHwnd)
  bool device1 = true;   // ID3D11Device1 (OpenSharedResource1)
};
void SetD3D11Adapter(const D3D11Adapter& adapter);

// A texture the engine made and shares by NT handle, as the engine's GPU process does.
// IDXGIResource::GetSharedHandle of an opened copy does not give this handle back (that call
// knows only legacy shared handles).
HANDLE CreateSharedTexture(UINT width, UINT height,
                           UINT bind_flags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET);
// Successful OpenSharedResource1 calls for the handle.
int SharedTextureOpenCount(HANDLE handle);

struct D3D11Call {
  std::string function;   // "D3D11CreateDevice", "ResizeBuffers", "D3DCompile", ...
  std::string arguments;  // e.g. "0xb100 0xb000 0xa100 0xa000" or "main vs_4_0 2048"
};
std::vector<D3D11Call> D3D11Calls();
std::vector<D3D11Call> D3D11Calls(const std::string& function);

struct SwapChainInfo {
  HWND window;
  bool for_hwnd;  // made with CreateSwapChainForHwnd (else CreateSwapChain)
  UINT width;
  UINT height;
  DXGI_FORMAT format;
  UINT buffer_count;
  DXGI_USAGE usage;
  UINT sample_count;
  DXGI_SWAP_EFFECT swap_effect;
  DXGI_SCALING scaling;      // for_hwnd only
  DXGI_RATIONAL refresh;     // CreateSwapChain only
  BOOL windowed;             // CreateSwapChain only
  UINT window_association;   // MakeWindowAssociation flags for its window
  bool alive;
};
std::vector<SwapChainInfo> SwapChains();

struct D3D11Draw {
  UINT vertex_count;
  UINT start_vertex;
  D3D_PRIMITIVE_TOPOLOGY topology;
  UINT stride;
  std::vector<float> vertices;  // the bound vertex buffer from its offset
  HANDLE texture;               // the shared texture behind pixel-shader resource 0, or null
  bool vertex_shader;
  bool pixel_shader;
  bool input_layout;
  bool blend_state;
  bool sampler;
  bool render_target;           // a render-target view of the swap chain was bound
  D3D11_VIEWPORT viewport;
};
// What was drawn between two presents of a swap chain.
struct D3D11Frame {
  UINT sync_interval;
  UINT width;   // the swap chain's size when presented
  UINT height;
  std::vector<std::vector<float>> clears;  // colours cleared to, in order
  std::vector<D3D11Draw> draws;
};
std::vector<D3D11Frame> PresentedFrames();
// Clears and draws since the last present.
D3D11Frame PendingFrame();

// COM objects of the simulated Direct3D and DXGI that are alive (leak checks).
int LiveD3D11Objects();

// The description the last blend and sampler states were made with.
D3D11_BLEND_DESC LastBlendDesc();
D3D11_SAMPLER_DESC LastSamplerDesc();
// The input layout's elements (semantic names and offsets), as last made.
std::vector<std::pair<std::string, UINT>> LastInputLayout();

}  // namespace win_sim
