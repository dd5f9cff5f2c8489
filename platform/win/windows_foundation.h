// Windows.Foundation: the delegate interfaces of runtime events.
#pragma once

#include "platform/win/winrt_base.h"

namespace ABI::Windows::Foundation {

template <typename TArgs>
class IEventHandler : public IUnknown {
 public:
  virtual HRESULT Invoke(IInspectable* sender, TArgs args) = 0;
};

template <typename TSender, typename TArgs>
class ITypedEventHandler : public IUnknown {
 public:
  virtual HRESULT Invoke(TSender sender, TArgs args) = 0;
};

}  // namespace ABI::Windows::Foundation
