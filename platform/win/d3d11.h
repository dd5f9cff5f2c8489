// Direct3D 11 as the off-screen renderer's device layer calls it: a hardware device with its
// immediate context, buffers, textures and their views, shaders, states and drawing.
#pragma once

#include "platform/win/d3dcommon.h"
#include "platform/win/dxgi.h"
#include "platform/win/unknwn.h"
#include "platform/win/windef.h"
#include "platform/win/winerror.h"

using FLOAT = float;

// D3D11CreateDevice takes this as its sdk_version argument.
constexpr UINT D3D11_SDK_VERSION = 7;
// The largest finite 32-bit float; a sampler's MaxLOD set to it puts no upper limit on the mip
// levels sampled.
constexpr float D3D11_FLOAT32_MAX = 3.402823466e+38f;

// DEFAULT resources are read and written by the GPU; IMMUTABLE ones take their data at creation
// and never change; DYNAMIC ones are written by the CPU; STAGING ones are for copies between the
// GPU and the CPU.
enum D3D11_USAGE {
  D3D11_USAGE_DEFAULT = 0,
  D3D11_USAGE_IMMUTABLE = 1,
  D3D11_USAGE_DYNAMIC = 2,
  D3D11_USAGE_STAGING = 3,
};

// These are bits combined into BindFlags: a texture that is drawn into and later sampled uses
// RENDER_TARGET | SHADER_RESOURCE, 0x20 | 0x8 = 0x28.
enum D3D11_BIND_FLAG {
  D3D11_BIND_VERTEX_BUFFER = 0x1,
  D3D11_BIND_SHADER_RESOURCE = 0x8,
  D3D11_BIND_RENDER_TARGET = 0x20,
};

// ByteWidth is the whole size: four vertices of 20 bytes each need 80.
struct D3D11_BUFFER_DESC {
  UINT ByteWidth;
  D3D11_USAGE Usage;
  UINT BindFlags;
  UINT CPUAccessFlags;
  UINT MiscFlags;
  UINT StructureByteStride;
};

// SysMemPitch is the bytes per row of a texture: a 256-pixel row of a 4-byte format is 1024.
struct D3D11_SUBRESOURCE_DATA {
  const void* pSysMem;
  UINT SysMemPitch;
  UINT SysMemSlicePitch;
};

// MipLevels 1 gives a single level, while 0 asks for a full chain; SampleDesc.Count 1 means no
// multisampling.
struct D3D11_TEXTURE2D_DESC {
  UINT Width;
  UINT Height;
  UINT MipLevels;
  UINT ArraySize;
  DXGI_FORMAT Format;
  DXGI_SAMPLE_DESC SampleDesc;
  D3D11_USAGE Usage;
  UINT BindFlags;
  UINT CPUAccessFlags;
  UINT MiscFlags;
};

struct D3D11_TEX2D_SRV {
  UINT MostDetailedMip;
  UINT MipLevels;
};
// With a null description, CreateShaderResourceView views the whole resource in its own format;
// this record narrows the format or the mip range.
struct D3D11_SHADER_RESOURCE_VIEW_DESC {
  DXGI_FORMAT Format;
  D3D11_SRV_DIMENSION ViewDimension;
  D3D11_TEX2D_SRV Texture2D;
};

enum D3D11_RTV_DIMENSION {
  D3D11_RTV_DIMENSION_UNKNOWN = 0,
  D3D11_RTV_DIMENSION_TEXTURE2D = 4,
};
struct D3D11_TEX2D_RTV {
  UINT MipSlice;
};
// ViewDimension has to match the resource; TEXTURE2D with MipSlice 0 draws into the top mip level.
struct D3D11_RENDER_TARGET_VIEW_DESC {
  DXGI_FORMAT Format;
  D3D11_RTV_DIMENSION ViewDimension;
  D3D11_TEX2D_RTV Texture2D;
};

enum D3D11_INPUT_CLASSIFICATION {
  D3D11_INPUT_PER_VERTEX_DATA = 0,
  D3D11_INPUT_PER_INSTANCE_DATA = 1,
};
// There is one record per vertex attribute: a position of three floats at AlignedByteOffset 0 puts
// the next attribute at 12.
struct D3D11_INPUT_ELEMENT_DESC {
  LPCSTR SemanticName;
  UINT SemanticIndex;
  DXGI_FORMAT Format;
  UINT InputSlot;
  UINT AlignedByteOffset;
  D3D11_INPUT_CLASSIFICATION InputSlotClass;
  UINT InstanceDataStepRate;
};

// Maps clip space to target pixels: an 800x600 target is TopLeft 0,0, Width 800, Height 600, depth
// 0 to 1.
struct D3D11_VIEWPORT {
  FLOAT TopLeftX;
  FLOAT TopLeftY;
  FLOAT Width;
  FLOAT Height;
  FLOAT MinDepth;
  FLOAT MaxDepth;
};

enum D3D11_FILTER { D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15 };
enum D3D11_TEXTURE_ADDRESS_MODE {
  D3D11_TEXTURE_ADDRESS_WRAP = 1,
  D3D11_TEXTURE_ADDRESS_CLAMP = 3,
};
enum D3D11_COMPARISON_FUNC {
  D3D11_COMPARISON_NEVER = 1,
  D3D11_COMPARISON_ALWAYS = 8,
};
// ComparisonFunc is read only by comparison filters; MinLOD 0 with MaxLOD D3D11_FLOAT32_MAX lets
// every mip level be sampled.
struct D3D11_SAMPLER_DESC {
  D3D11_FILTER Filter;
  D3D11_TEXTURE_ADDRESS_MODE AddressU;
  D3D11_TEXTURE_ADDRESS_MODE AddressV;
  D3D11_TEXTURE_ADDRESS_MODE AddressW;
  FLOAT MipLODBias;
  UINT MaxAnisotropy;
  D3D11_COMPARISON_FUNC ComparisonFunc;
  FLOAT BorderColor[4];
  FLOAT MinLOD;
  FLOAT MaxLOD;
};

enum D3D11_BLEND {
  D3D11_BLEND_ZERO = 1,
  D3D11_BLEND_ONE = 2,
  D3D11_BLEND_SRC_ALPHA = 5,
  D3D11_BLEND_INV_SRC_ALPHA = 6,
};
enum D3D11_BLEND_OP { D3D11_BLEND_OP_ADD = 1 };
enum D3D11_COLOR_WRITE_ENABLE { D3D11_COLOR_WRITE_ENABLE_ALL = 0x0F };
// SrcBlend SRC_ALPHA, DestBlend INV_SRC_ALPHA and ADD give src*a + dst*(1-a): a source of alpha
// 0.25 keeps 75% of the destination.
struct D3D11_RENDER_TARGET_BLEND_DESC {
  BOOL BlendEnable;
  D3D11_BLEND SrcBlend;
  D3D11_BLEND DestBlend;
  D3D11_BLEND_OP BlendOp;
  D3D11_BLEND SrcBlendAlpha;
  D3D11_BLEND DestBlendAlpha;
  D3D11_BLEND_OP BlendOpAlpha;
  BYTE RenderTargetWriteMask;
};
// With IndependentBlendEnable false, RenderTarget[0] applies to every bound target.
struct D3D11_BLEND_DESC {
  BOOL AlphaToCoverageEnable;
  BOOL IndependentBlendEnable;
  D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};

// These are COM interfaces counted through IUnknown; the caller releases each one a create call
// returns.
class ID3D11DeviceChild : public IUnknown {};
class ID3D11Resource : public ID3D11DeviceChild {};
class ID3D11Buffer : public ID3D11Resource {};
class ID3D11Texture2D : public ID3D11Resource {
 public:
  virtual void GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;
};
class ID3D11View : public ID3D11DeviceChild {};
class ID3D11ShaderResourceView : public ID3D11View {};
class ID3D11RenderTargetView : public ID3D11View {};
class ID3D11DepthStencilView;
class ID3D11VertexShader : public ID3D11DeviceChild {};
class ID3D11PixelShader : public ID3D11DeviceChild {};
class ID3D11InputLayout : public ID3D11DeviceChild {};
class ID3D11SamplerState : public ID3D11DeviceChild {};
class ID3D11BlendState : public ID3D11DeviceChild {};
class ID3D11ClassLinkage;
class ID3D11ClassInstance;

// State set on the immediate context stays until it is set again, and Draw uses whatever is bound
// at that moment.
class ID3D11DeviceContext : public ID3D11DeviceChild {
 public:
  virtual void VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const* instances,
                           UINT instance_count) = 0;
  virtual void PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* instances,
                           UINT instance_count) = 0;
  virtual void PSSetShaderResources(UINT start_slot, UINT view_count,
                                    ID3D11ShaderResourceView* const* views) = 0;
  virtual void PSSetSamplers(UINT start_slot, UINT sampler_count,
                             ID3D11SamplerState* const* samplers) = 0;
  virtual void IASetInputLayout(ID3D11InputLayout* layout) = 0;
  // `strides` and `offsets` hold one entry per buffer, starting at `start_slot`.
  virtual void IASetVertexBuffers(UINT start_slot, UINT buffer_count,
                                  ID3D11Buffer* const* buffers, const UINT* strides,
                                  const UINT* offsets) = 0;
  virtual void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) = 0;
  // With a triangle-strip topology, Draw(4, 0) draws a quad as two triangles.
  virtual void Draw(UINT vertex_count, UINT start_vertex) = 0;
  // A null `depth_stencil` draws with no depth buffer bound.
  virtual void OMSetRenderTargets(UINT view_count, ID3D11RenderTargetView* const* views,
                                  ID3D11DepthStencilView* depth_stencil) = 0;
  virtual void OMSetBlendState(ID3D11BlendState* state, const FLOAT blend_factor[4],
                               UINT sample_mask) = 0;
  virtual void RSSetViewports(UINT viewport_count, const D3D11_VIEWPORT* viewports) = 0;
  virtual void ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4]) = 0;
};

// Each create call returns an HRESULT and fills its out pointer only on success.
class ID3D11Device : public IUnknown {
 public:
  virtual HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                               ID3D11Buffer** buffer) = 0;
  virtual HRESULT CreateShaderResourceView(ID3D11Resource* resource,
                                           const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                           ID3D11ShaderResourceView** view) = 0;
  virtual HRESULT CreateRenderTargetView(ID3D11Resource* resource,
                                         const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                         ID3D11RenderTargetView** view) = 0;
  // The elements are matched against the input signature of the vertex shader bytecode, and
  // creation fails when they disagree.
  virtual HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT element_count,
                                    const void* shader_bytecode, SIZE_T bytecode_length,
                                    ID3D11InputLayout** layout) = 0;
  virtual HRESULT CreateVertexShader(const void* bytecode, SIZE_T bytecode_length,
                                     ID3D11ClassLinkage* linkage,
                                     ID3D11VertexShader** shader) = 0;
  virtual HRESULT CreatePixelShader(const void* bytecode, SIZE_T bytecode_length,
                                    ID3D11ClassLinkage* linkage, ID3D11PixelShader** shader) = 0;
  virtual HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) = 0;
  virtual HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc,
                                     ID3D11SamplerState** state) = 0;
};

// Creates a device on `adapter` (null: the default one) at the first feature level of the list
// that the driver supports. A list naming a level the runtime does not know (11_1 before
// Windows 8) fails with E_INVALIDARG.
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driver_type, HMODULE software,
                          UINT flags, const D3D_FEATURE_LEVEL* feature_levels, UINT level_count,
                          UINT sdk_version, ID3D11Device** device, D3D_FEATURE_LEVEL* feature_level,
                          ID3D11DeviceContext** immediate_context);

// The interface id that QueryInterface looks up; the kInterfaceId specialisation lets templated
// code get it from the type.
inline constexpr IID IID_ID3D11Device = {
    0xdb6f6ddb, 0xac77, 0x4e88, {0x82, 0x53, 0x81, 0x9d, 0xf9, 0xbb, 0xf1, 0x40}};
template <>
inline constexpr const IID* kInterfaceId<ID3D11Device> = &IID_ID3D11Device;
// The same pairing of interface id and type, here for 2D textures.
inline constexpr IID IID_ID3D11Texture2D = {
    0x6f15aaf2, 0xd208, 0x4e89, {0x9a, 0xb4, 0x48, 0x95, 0x35, 0xd3, 0x4f, 0x9c}};
template <>
inline constexpr const IID* kInterfaceId<ID3D11Texture2D> = &IID_ID3D11Texture2D;
