// The device, its context and run-time shader compilation.
#include "hosting/osr/osr_d3d11_win.h"

#include <cstdio>
#include <utility>

#include "common/win_error.h"
#include "platform/cef/cef_logging.h"
#include "platform/win/d3d11_1.h"
#include "platform/win/dxgi1_2.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/winuser.h"
#include "platform/cef/cef_string.h"

namespace client::d3d11 {

namespace {

// Lower-case hexadecimal without a prefix, as the log line writes the feature level.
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

// Passes position and texture coordinate through unchanged, so the vertices must already be in
// clip space, as Layer::create_quad makes them. The three-float position gets w = 1 from the input
// assembler.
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

// Samples slot t0 with sampler s0, the slots that Texture2D::bind and SwapChain::bind fill.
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

Context::Context(ComPtr<ID3D11DeviceContext> ctx) : ctx_(std::move(ctx)) {}

std::shared_ptr<Device> Device::create() {
  // Tried in this order, so the device gets the first level in the list that the hardware
  // supports.
  const D3D_FEATURE_LEVEL feature_levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0,
                                              D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
  const UINT level_count = sizeof(feature_levels) / sizeof(feature_levels[0]);

  ComPtr<ID3D11Device> pdev;
  ComPtr<ID3D11DeviceContext> pctx;
  D3D_FEATURE_LEVEL selected_level;
  HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, feature_levels,
                                 level_count, D3D11_SDK_VERSION, pdev.GetAddressOf(),
                                 &selected_level, pctx.GetAddressOf());
  if (hr == E_INVALIDARG) {
    // A runtime without feature level 11_1 refuses the whole list: try without it.
    hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &feature_levels[1],
                           level_count - 1, D3D11_SDK_VERSION, pdev.ReleaseAndGetAddressOf(),
                           &selected_level, pctx.ReleaseAndGetAddressOf());
  }
  // When both attempts fail there is no device, and the caller gets null.
  if (FAILED(hr)) return nullptr;

  // The device owns the immediate context, wrapped in a shared Context that bound resources keep
  // and draw through.
  auto device = std::make_shared<Device>(std::move(pdev), std::move(pctx));
  LOG(INFO) << "d3d11: Selected adapter " << device->adapter_name() << " and feature level 0x"
            << Hex(selected_level);
  return device;
}

Device::Device(ComPtr<ID3D11Device> device, ComPtr<ID3D11DeviceContext> context)
    : device_(std::move(device)), ctx_(std::make_shared<Context>(std::move(context))) {
  // The shader compiler is loaded at run time. When it is missing, lib_compiler_ is null and every
  // compile_shader call returns null, so effects have no shaders.
  lib_compiler_ = LoadLibraryW(L"d3dcompiler_47.dll");
}

std::string Device::adapter_name() const {
  ComPtr<IDXGIDevice> dxgi_device;
  HRESULT hr = device_.As(&dxgi_device);
  // Each failed step gives "n/a" in place of the adapter name.
  if (FAILED(hr)) return "n/a";

  ComPtr<IDXGIAdapter> dxgi_adapter;
  hr = dxgi_device->GetAdapter(dxgi_adapter.GetAddressOf());
  if (FAILED(hr)) return "n/a";

  DXGI_ADAPTER_DESC desc;
  hr = dxgi_adapter->GetDesc(&desc);
  if (FAILED(hr)) return "n/a";
  // The adapter description is a wide string; CefString turns it into UTF-8 for the log.
  return CefString(std::wstring(desc.Description)).ToString();
}

ComPtr<ID3DBlob> Device::compile_shader(const std::string& source_code,
                                        const std::string& entry_point, const std::string& model) {
  if (!lib_compiler_) return nullptr;
  // D3DCompile is looked up on every call rather than cached.
  auto compile = reinterpret_cast<pD3DCompile>(
      reinterpret_cast<void*>(GetProcAddress(lib_compiler_, "D3DCompile")));
  if (!compile) return nullptr;

  ComPtr<ID3DBlob> blob;
  ComPtr<ID3DBlob> blob_err;
  // The length passed includes the terminating null of the source.
  const HRESULT hr = compile(source_code.c_str(), source_code.size() + 1, nullptr, nullptr, nullptr,
                             entry_point.c_str(), model.c_str(), D3DCOMPILE_ENABLE_STRICTNESS, 0,
                             blob.GetAddressOf(), blob_err.GetAddressOf());
  // The messages are not read: a shader that does not compile is simply left out.
  if (FAILED(hr)) return nullptr;
  return blob;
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
  ComPtr<ID3D11VertexShader> vshdr;
  ComPtr<ID3D11InputLayout> layout;
  // If the vertex shader does not compile, both it and the input layout stay null, because the
  // layout is checked against the compiled shader's input signature and needs its blob.
  if (auto vs_blob = compile_shader(vertex_code, vertex_entry, vertex_model)) {
    device_->CreateVertexShader(vs_blob->GetBufferPointer(), vs_blob->GetBufferSize(), nullptr,
                                vshdr.GetAddressOf());
    // Two elements, the size of kVertexLayout.
    device_->CreateInputLayout(kVertexLayout, 2, vs_blob->GetBufferPointer(),
                               vs_blob->GetBufferSize(), layout.GetAddressOf());
  }

  ComPtr<ID3D11PixelShader> pshdr;
  if (auto ps_blob = compile_shader(pixel_code, pixel_entry, pixel_model)) {
    device_->CreatePixelShader(ps_blob->GetBufferPointer(), ps_blob->GetBufferSize(), nullptr,
                               pshdr.GetAddressOf());
  }
  // An Effect is returned even when compilation failed, with null parts; binding it then unbinds
  // those stages.
  return std::make_shared<Effect>(std::move(vshdr), std::move(pshdr), std::move(layout));
}

std::shared_ptr<SwapChain> Device::create_swapchain(HWND window, int width, int height) {
  // The window's client size unless both are given.
  RECT rc_bounds = {};
  if (!GetClientRect(window, &rc_bounds)) return nullptr;  // no window to present into
  // Example: width 0 and height 600 with a 1024 x 768 client area give 1024 x 600.
  if (width <= 0) width = rc_bounds.right - rc_bounds.left;
  if (height <= 0) height = rc_bounds.bottom - rc_bounds.top;

  ComPtr<IDXGIDevice> dxgi_device;
  HRESULT hr = device_.As(&dxgi_device);
  if (FAILED(hr)) return nullptr;

  ComPtr<IDXGIAdapter> adapter;
  hr = dxgi_device->GetAdapter(adapter.GetAddressOf());
  if (FAILED(hr)) return nullptr;

  ComPtr<IDXGIFactory1> factory;
  // The factory that made the device's adapter, so the swap chain belongs to the same adapter as
  // the device.
  hr = adapter->GetParent(IID_IDXGIFactory1, reinterpret_cast<void**>(factory.GetAddressOf()));
  if (FAILED(hr)) return nullptr;

  ComPtr<IDXGISwapChain> swapchain;

  ComPtr<IDXGIFactory2> factory2;
  hr = factory.As(&factory2);
  // The DXGI 1.2 factory is used when the system has it; otherwise the older CreateSwapChain is
  // called with an explicit 60 Hz refresh rate.
  if (SUCCEEDED(hr) && factory2) {
    DXGI_SWAP_CHAIN_DESC1 sd = {};
    sd.Width = width;
    sd.Height = height;
    sd.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    sd.Stereo = FALSE;
    sd.SampleDesc.Count = 1;
    sd.SampleDesc.Quality = 0;
    sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    // A single buffer with the discard effect: its contents are not kept after present.
    sd.BufferCount = 1;
    sd.Scaling = DXGI_SCALING_STRETCH;
    sd.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    sd.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    sd.Flags = 0;

    ComPtr<IDXGISwapChain1> swapchain1;
    hr = factory2->CreateSwapChainForHwnd(device_.Get(), window, &sd, nullptr, nullptr,
                                          swapchain1.GetAddressOf());
    // Converted to the base interface that SwapChain holds.
    if (SUCCEEDED(hr)) hr = swapchain1.As(&swapchain);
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
    hr = factory->CreateSwapChain(device_.Get(), &sd, swapchain.GetAddressOf());
  }

  // No switch to full screen on Alt+Enter.
  factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER);

  // A failed creation is caught here by the empty pointer rather than by hr, after the Alt+Enter
  // association has been set.
  if (!swapchain) return nullptr;

  ComPtr<ID3D11Texture2D> back_buffer;
  hr = swapchain->GetBuffer(0, IID_ID3D11Texture2D,
                            reinterpret_cast<void**>(back_buffer.GetAddressOf()));
  if (FAILED(hr)) return nullptr;
  ComPtr<ID3D11RenderTargetView> rtv;
  // With no description, the view takes the back buffer's own format.
  hr = device_->CreateRenderTargetView(back_buffer.Get(), nullptr, rtv.GetAddressOf());
  if (FAILED(hr)) return nullptr;

  ID3D11DeviceContext* dx_ctx = *ctx_;
  // The target and a full-size viewport are set on the immediate context at once, before any
  // SwapChain::bind.
  dx_ctx->OMSetRenderTargets(1, rtv.GetAddressOf(), nullptr);

  D3D11_VIEWPORT vp;
  vp.Width = static_cast<float>(width);
  vp.Height = static_cast<float>(height);
  vp.MinDepth = 0.0f;
  vp.MaxDepth = 1.0f;
  vp.TopLeftX = 0;
  vp.TopLeftY = 0;
  dx_ctx->RSSetViewports(1, &vp);

  ComPtr<ID3D11SamplerState> sampler;
  {
    D3D11_SAMPLER_DESC desc = {};
    // Linear filtering with clamped edges, so border texels do not wrap to the opposite side when
    // a frame is scaled.
    desc.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    desc.AddressU = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.AddressV = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    desc.MinLOD = 0.0f;
    desc.MaxLOD = D3D11_FLOAT32_MAX;
    device_->CreateSamplerState(&desc, sampler.GetAddressOf());
  }

  ComPtr<ID3D11BlendState> blender;
  {
    D3D11_BLEND_DESC desc = {};
    desc.AlphaToCoverageEnable = FALSE;
    desc.IndependentBlendEnable = FALSE;
    for (auto& target : desc.RenderTarget) {
      target.BlendEnable = TRUE;
      // ONE with INV_SRC_ALPHA blends premultiplied alpha: result = src + dst * (1 - src.a).
      // Example: a source alpha of 0.25 keeps 75% of what lies beneath.
      target.SrcBlend = D3D11_BLEND_ONE;
      target.DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
      target.BlendOp = D3D11_BLEND_OP_ADD;
      target.SrcBlendAlpha = D3D11_BLEND_ONE;
      target.DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
      target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
      target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    }
    // A failed sampler or blend state stays null, and SwapChain::bind then skips setting it.
    device_->CreateBlendState(&desc, blender.GetAddressOf());
  }

  return std::make_shared<SwapChain>(std::move(swapchain), std::move(rtv), std::move(sampler),
                                     std::move(blender));
}

std::shared_ptr<Texture2D> Device::open_shared_texture(HANDLE handle) {
  ComPtr<ID3D11Device1> device1;
  // Opening a shared texture by its handle goes through the ID3D11Device1 interface.
  HRESULT hr = device_.As(&device1);
  if (FAILED(hr)) {
    LOG(ERROR) << "Failed to open D3D11_1 device. hr=" << HResultHex(hr);
    return nullptr;
  }
  ComPtr<ID3D11Texture2D> tex;
  hr = device1->OpenSharedResource1(handle, IID_ID3D11Texture2D,
                                    reinterpret_cast<void**>(tex.GetAddressOf()));
  if (FAILED(hr)) {
    LOG(ERROR) << "Failed to open shared texture. hr=" << HResultHex(hr);
    return nullptr;
  }

  D3D11_TEXTURE2D_DESC td;
  tex->GetDesc(&td);

  ComPtr<ID3D11ShaderResourceView> srv;
  // A view is made only when the texture can be bound as a shader resource. Otherwise the texture
  // comes back without one, and Texture2D::bind sets nothing for it.
  if (td.BindFlags & D3D11_BIND_SHADER_RESOURCE) {
    D3D11_SHADER_RESOURCE_VIEW_DESC srv_desc = {};
    srv_desc.Format = td.Format;
    srv_desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    srv_desc.Texture2D.MostDetailedMip = 0;
    // Only the top mip level is viewed.
    srv_desc.Texture2D.MipLevels = 1;
    hr = device_->CreateShaderResourceView(tex.Get(), &srv_desc, srv.GetAddressOf());
    if (FAILED(hr)) return nullptr;
  }
  // The handle is kept with the texture, so FrameBuffer::on_paint can tell whether a later paint
  // carries the same one.
  return std::make_shared<Texture2D>(std::move(tex), std::move(srv), handle);
}

}  // namespace client::d3d11
