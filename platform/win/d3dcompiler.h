// The shader compiler (d3dcompiler_47.dll), loaded at run time: D3DCompile is found with
// GetProcAddress.
#pragma once

#include "platform/win/unknwn.h"
#include "platform/win/windef.h"

// A block of bytes: compiled code or the compiler's messages.
class ID3D10Blob : public IUnknown {
 public:
  virtual LPVOID GetBufferPointer() = 0;
  virtual SIZE_T GetBufferSize() = 0;
};
using ID3DBlob = ID3D10Blob;

struct D3D_SHADER_MACRO {
  LPCSTR Name;
  LPCSTR Definition;
};
class ID3DInclude;

constexpr UINT D3DCOMPILE_ENABLE_STRICTNESS = 1 << 11;

using pD3DCompile = HRESULT(WINAPI*)(LPCVOID source, SIZE_T source_size, LPCSTR source_name,
                                     const D3D_SHADER_MACRO* defines, ID3DInclude* include,
                                     LPCSTR entry_point, LPCSTR target, UINT flags1, UINT flags2,
                                     ID3DBlob** code, ID3DBlob** error_messages);
