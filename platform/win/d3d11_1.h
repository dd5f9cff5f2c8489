// Direct3D 11.1: opening resources shared by NT handle.
#pragma once

#include "platform/win/d3d11.h"

class ID3D11Device1 : public ID3D11Device {
 public:
  // Returns the opened resource in `resource_out` as the interface `riid` names; get this device
  // by querying an ID3D11Device for IID_ID3D11Device1.
  virtual HRESULT OpenSharedResource1(HANDLE resource, REFIID riid, void** resource_out) = 0;
};

inline constexpr IID IID_ID3D11Device1 = {
    0xa04bfb29, 0x08ef, 0x43d6, {0xa4, 0x9c, 0xa9, 0xbd, 0xbd, 0xcb, 0xe6, 0x86}};
template <>
inline constexpr const IID* kInterfaceId<ID3D11Device1> = &IID_ID3D11Device1;
