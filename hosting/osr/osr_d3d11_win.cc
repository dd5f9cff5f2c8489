// The device, its context and run-time shader compilation.
#include "hosting/osr/osr_d3d11_win.h"

#include <cstdio>

#include "platform/cef/cef_logging.h"
#include "platform/win/d3d11_1.h"
#include "platform/win/dxgi1_2.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/winuser.h"
#include "platform/cef/cef_string.h"

namespace client::d3d11 {

namespace {

std::string Hex(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%lx", value);
  return text;
}

// Position (three floats) then texture coordinate (two floats): 20 bytes a vertex.
constexpr D3D11_INPUT_ELEMENT_DESC kVertexLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

constexpr char kDefaultVertexShader[] = R"--(struct VS_INPUT
{
  float4 pos : POSITION;
  float2 tex : TEXCOORD0;
};

struct VS_OUTPUT
{
  float4 pos : SV_POSITION;
  float2 tex : TEXCOORD0;
};

VS_OUTPUT main(VS_INPUT input)
{
  VS_OUTPUT output;
  output.pos = input.pos;
  output.tex = input.tex;
  return output;
})--";

constexpr char kDefaultPixelShader[] = R"--(Texture2D tex0 : register(t0);
SamplerState samp0 : register(s0);

struct VS_OUTPUT
{
  float4 pos : SV_POSITION;
  float2 tex : TEXCOORD0;
};

float4 main(VS_OUTPUT input) : SV_Target
{
  return tex0.Sample(samp0, input.tex);
})--";

}  // namespace

Context::Context(ID3D11DeviceContext* ctx) : ctx_(to_com_ptr(ctx)) {}

std::shared_ptr<Device> Device::create() {
  const D3D_FEATURE_LEVEL feature_levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0,
                                              D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
  const UINT level_count = sizeof(feature_levels) / sizeof(feature_levels[0]);

  ID3D11Device* pdev = nullptr;
  ID3D11DeviceContext* pctx = nullptr;
  D3D_FEATURE_LEVEL selected_level;
  HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, feature_levels,
                                 level_count, D3D11_SDK_VERSION, &pdev, &selected_level, &pctx);
  if (hr == E_INVALIDARG) {
    // A runtime without feature level 11_1 refuses the whole list: try without it.
    hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &feature_levels[1],
                           level_count - 1, D3D11_SDK_VERSION, &pdev, &selected_level, &pctx);
  }
  if (FAILED(hr)) return nullptr;

  auto device = std::make_shared<Device>(pdev, pctx);
  LOG(INFO) << "d3d11: Selected adapter " << device->adapter_name() << " and feature level 0x"
            << Hex(selected_level);
  return device;
}

Device::Device(ID3D11Device* device, ID3D11DeviceContext* context)
    : device_(to_com_ptr(device)), ctx_(std::make_shared<Context>(context)) {
  lib_compiler_ = LoadLibraryW(L"d3dcompiler_47.dll");
}

std::string Device::adapter_name() const {
  IDXGIDevice* dxgi_dev = nullptr;
  HRESULT hr = device_->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgi_dev));
  if (FAILED(hr)) return "n/a";
  auto dxgi_device = to_com_ptr(dxgi_dev);

  IDXGIAdapter* dxgi_adapt = nullptr;
  hr = dxgi_device->GetAdapter(&dxgi_adapt);
  if (FAILED(hr)) return "n/a";
  auto dxgi_adapter = to_com_ptr(dxgi_adapt);

  DXGI_ADAPTER_DESC desc;
  hr = dxgi_adapter->GetDesc(&desc);
  if (FAILED(hr)) return "n/a";
  return CefString(std::wstring(desc.Description)).ToString();
}

std::shared_ptr<ID3DBlob> Device::compile_shader(const std::string& source_code,
                                                 const std::string& entry_point,
                                                 const std::string& model) {
  if (!lib_compiler_) return nullptr;
  auto compile = reinterpret_cast<pD3DCompile>(
      reinterpret_cast<void*>(GetProcAddress(lib_compiler_, "D3DCompile")));
  if (!compile) return nullptr;

  ID3DBlob* blob = nullptr;
  ID3DBlob* blob_err = nullptr;
  const HRESULT hr = compile(source_code.c_str(), source_code.size() + 1, nullptr, nullptr,
                             nullptr, entry_point.c_str(), model.c_str(),
                             D3DCOMPILE_ENABLE_STRICTNESS, 0, &blob, &blob_err);
  // The messages are not read: a shader that does not compile is simply left out.
  if (blob_err) blob_err->Release();
  if (FAILED(hr)) {
    if (blob) blob->Release();
    return nullptr;
  }
  return to_com_ptr(blob);
}

std::shared_ptr<Effect> Device::create_default_effect() {
  return create_effect(kDefaultVertexShader, "main", "vs_4_0", kDefaultPixelShader, "main",
                       "ps_4_0");
}

std::shared_ptr<Effect> Device::create_effect(const std::string& vertex_code,
                                              const std::string& vertex_entry,
                                              const std::string& vertex_model,
                                              const std::string& pixel_code,
                                              const std::string& pixel_entry,
                                              const std::string& pixel_model) {
  ID3D11VertexShader* vshdr = nullptr;
  ID3D11InputLayout* layout = nullptr;
  if (auto vs_blob = compile_shader(vertex_code, vertex_entry, vertex_model)) {
    device_->CreateVertexShader(vs_blob->GetBufferPointer(), vs_blob->GetBufferSize(), nullptr,
                                &vshdr);
    device_->CreateInputLayout(kVertexLayout, 2, vs_blob->GetBufferPointer(),
                               vs_blob->GetBufferSize(), &layout);
  }

  ID3D11PixelShader* pshdr = nullptr;
  if (auto ps_blob = compile_shader(pixel_code, pixel_entry, pixel_model)) {
    device_->CreatePixelShader(ps_blob->GetBufferPointer(), ps_blob->GetBufferSize(), nullptr,
                               &pshdr);
  }
  return std::make_shared<Effect>(vshdr, pshdr, layout);
}

std::shared_ptr<SwapChain> Device::create_swapchain(HWND window, int width, int height) {
  // The window's client size unless both are given.
  RECT rc_bounds = {};
  if (!GetClientRect(window, &rc_bounds)) return nullptr;  // no window to present into
  if (width <= 0) width = rc_bounds.right - rc_bounds.left;
  if (height <= 0) height = rc_bounds.bottom - rc_bounds.top;

  IDXGIDevice* dxgi_dev = nullptr;
  HRESULT hr = device_->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgi_dev));
  if (FAILED(hr)) return nullptr;
  auto dxgi_device = to_com_ptr(dxgi_dev);

  IDXGIAdapter* dxgi_adapt = nullptr;
  hr = dxgi_device->GetAdapter(&dxgi_adapt);
  if (FAILED(hr)) return nullptr;
  auto adapter = to_com_ptr(dxgi_adapt);

  IDXGIFactory1* dxgi_factory = nullptr;
  hr = adapter->GetParent(IID_IDXGIFactory1, reinterpret_cast<void**>(&dxgi_factory));
  if (FAILED(hr)) return nullptr;
  auto factory = to_com_ptr(dxgi_factory);

  IDXGISwapChain* swapchain = nullptr;

  IDXGIFactory2* dxgi_factory2 = nullptr;
  hr = factory->QueryInterface(IID_IDXGIFactory2, reinterpret_cast<void**>(&dxgi_factory2));
  if (SUCCEEDED(hr) && dxgi_factory2) {
    auto factory2 = to_com_ptr(dxgi_factory2);
    DXGI_SWAP_CHAIN_DESC1 sd = {};
    sd.Width = width;
    sd.Height = height;
    sd.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    sd.Stereo = FALSE;
    sd.SampleDesc.Count = 1;
    sd.SampleDesc.Quality = 0;
    sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sd.BufferCount = 1;
    sd.Scaling = DXGI_SCALING_STRETCH;
    sd.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    sd.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    sd.Flags = 0;

    IDXGISwapChain1* swapchain1 = nullptr;
    hr = factory2->CreateSwapChainForHwnd(device_.get(), window, &sd, nullptr, nullptr,
                                          &swapchain1);
    if (SUCCEEDED(hr)) {
      hr = swapchain1->QueryInterface(IID_IDXGISwapChain, reinterpret_cast<void**>(&swapchain));
      swapchain1->Release();
    }
  } else {
    DXGI_SWAP_CHAIN_DESC sd = {};
    sd.BufferDesc.Width = width;
    sd.BufferDesc.Height = height;
    sd.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    sd.BufferDesc.RefreshRate.Numerator = 60;
    sd.BufferDesc.RefreshRate.Denominator = 1;
    sd.SampleDesc.Count = 1;
    sd.SampleDesc.Quality = 0;
    sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sd.BufferCount = 1;
    sd.OutputWindow = window;
    sd.Windowed = TRUE;
    sd.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    sd.Flags = 0;
    hr = factory->CreateSwapChain(device_.get(), &sd, &swapchain);
  }

  // No switch to full screen on Alt+Enter.
  factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER);

  if (!swapchain) return nullptr;
  auto chain = to_com_ptr(swapchain);

  ID3D11Texture2D* back_buffer = nullptr;
  hr = chain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back_buffer));
  if (FAILED(hr)) return nullptr;
  ID3D11RenderTargetView* rtv = nullptr;
  hr = device_->CreateRenderTargetView(back_buffer, nullptr, &rtv);
  back_buffer->Release();
  if (FAILED(hr)) return nullptr;

  ID3D11DeviceContext* dx_ctx = *ctx_;
  dx_ctx->OMSetRenderTargets(1, &rtv, nullptr);

  D3D11_VIEWPORT vp;
  vp.Width = static_cast<float>(width);
  vp.Height = static_cast<float>(height);
  vp.MinDepth = 0.0f;
  vp.MaxDepth = 1.0f;
  vp.TopLeftX = 0;
  vp.TopLeftY = 0;
  dx_ctx->RSSetViewports(1, &vp);

  ID3D11SamplerState* sampler = nullptr;
  {
    D3D11_SAMPLER_DESC desc = {};
    desc.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    desc.AddressU = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.AddressV = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    desc.MinLOD = 0.0f;
    desc.MaxLOD = D3D11_FLOAT32_MAX;
    device_->CreateSamplerState(&desc, &sampler);
  }

  ID3D11BlendState* blender = nullptr;
  {
    D3D11_BLEND_DESC desc = {};
    desc.AlphaToCoverageEnable = FALSE;
    desc.IndependentBlendEnable = FALSE;
    for (auto& target : desc.RenderTarget) {
      target.BlendEnable = TRUE;
      target.SrcBlend = D3D11_BLEND_ONE;
      target.DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
      target.BlendOp = D3D11_BLEND_OP_ADD;
      target.SrcBlendAlpha = D3D11_BLEND_ONE;
      target.DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
      target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
      target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    }
    device_->CreateBlendState(&desc, &blender);
  }

  swapchain->AddRef();  // the new owner's reference; `chain` drops its own
  return std::make_shared<SwapChain>(swapchain, rtv, sampler, blender);
}

std::shared_ptr<Texture2D> Device::open_shared_texture(HANDLE handle) {
  ID3D11Device1* dev1 = nullptr;
  HRESULT hr = device_->QueryInterface(IID_ID3D11Device1, reinterpret_cast<void**>(&dev1));
  if (FAILED(hr)) {
    LOG(ERROR) << "Failed to open D3D11_1 device. hr=" << Hex(static_cast<uint32_t>(hr));
    return nullptr;
  }
  auto device1 = to_com_ptr(dev1);

  ID3D11Texture2D* tex = nullptr;
  hr = device1->OpenSharedResource1(handle, IID_ID3D11Texture2D, reinterpret_cast<void**>(&tex));
  if (FAILED(hr)) {
    LOG(ERROR) << "Failed to open shared texture. hr=" << Hex(static_cast<uint32_t>(hr));
    return nullptr;
  }

  D3D11_TEXTURE2D_DESC td;
  tex->GetDesc(&td);

  ID3D11ShaderResourceView* srv = nullptr;
  if (td.BindFlags & D3D11_BIND_SHADER_RESOURCE) {
    D3D11_SHADER_RESOURCE_VIEW_DESC srv_desc = {};
    srv_desc.Format = td.Format;
    srv_desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    srv_desc.Texture2D.MostDetailedMip = 0;
    srv_desc.Texture2D.MipLevels = 1;
    hr = device_->CreateShaderResourceView(tex, &srv_desc, &srv);
    if (FAILED(hr)) {
      tex->Release();
      return nullptr;
    }
  }
  return std::make_shared<Texture2D>(tex, srv, handle);
}

}  // namespace client::d3d11
