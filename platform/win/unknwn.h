// The base of every COM interface.
#pragma once

#include "platform/win/windef.h"

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The identifier that __uuidof gives for an interface type on Windows: each interface header names
// its own. Null for an interface that has none here (QueryInterface then answers only IUnknown).
template <typename Interface>
inline constexpr const IID* kInterfaceId = nullptr;
template <>
inline constexpr const IID* kInterfaceId<IUnknown> = &IID_IUnknown;

// kInterfaceId read at run time (so that testing it for null does not compare a fixed address).
template <typename Interface>
const IID* InterfaceIdOf() {
  return kInterfaceId<Interface>;
}
