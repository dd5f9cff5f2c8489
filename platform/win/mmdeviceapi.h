// Core Audio: the audio devices of the machine.
#pragma once

#include "platform/win/unknwn.h"
#include "platform/win/winerror.h"

// GetDefaultAudioEndpoint takes eRender or eCapture; eAll names both directions at once and does
// not pick one endpoint.
enum EDataFlow { eRender, eCapture, eAll };
enum ERole { eConsole, eMultimedia, eCommunications };

struct PROPVARIANT;

// HRESULT_FROM_WIN32(ERROR_NOT_FOUND): no such device.
constexpr HRESULT E_NOTFOUND = static_cast<HRESULT>(0x80070490u);

class IMMDevice : public IUnknown {
 public:
  // Creates an interface on the device, e.g. IID_IAudioEndpointVolume with CLSCTX_ALL;
  // `activation_params` may be null.
  virtual HRESULT Activate(REFIID iid, DWORD cls_context, PROPVARIANT* activation_params,
                           void** interface_object) = 0;
};

class IMMDeviceEnumerator : public IUnknown {
 public:
  // Gives E_NOTFOUND when the machine has no endpoint for that flow and role, e.g. no capture
  // device at all.
  virtual HRESULT GetDefaultAudioEndpoint(EDataFlow data_flow, ERole role,
                                          IMMDevice** endpoint) = 0;
};

// {BCDE0395-E52F-467C-8E3D-C4579291692E}
inline constexpr CLSID CLSID_MMDeviceEnumerator = {
    0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
// {A95664D2-9614-4F35-A746-DE8DB63617E6}
inline constexpr IID IID_IMMDeviceEnumerator = {
    0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
template <>
inline constexpr const IID* kInterfaceId<IMMDeviceEnumerator> = &IID_IMMDeviceEnumerator;
