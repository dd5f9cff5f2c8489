// Core Audio: the master volume of an audio endpoint.
#pragma once

#include "platform/win/unknwn.h"

using LPCGUID = const GUID*;

class IAudioEndpointVolume : public IUnknown {
 public:
  // Scalar levels run from 0.0 to 1.0; others give E_INVALIDARG.
  virtual HRESULT SetMasterVolumeLevelScalar(float level, LPCGUID event_context) = 0;
  virtual HRESULT GetMasterVolumeLevelScalar(float* level) = 0;
};

// {5CDF2C82-841E-4546-9722-0CF74078229A}
inline constexpr IID IID_IAudioEndpointVolume = {
    0x5CDF2C82, 0x841E, 0x4546, {0x97, 0x22, 0x0C, 0xF7, 0x40, 0x78, 0x22, 0x9A}};
template <>
inline constexpr const IID* kInterfaceId<IAudioEndpointVolume> = &IID_IAudioEndpointVolume;
