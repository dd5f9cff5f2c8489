// Windows.Foundation.Collections: a read-only view of a runtime vector.
#pragma once

#include <cstdint>

#include "platform/win/winrt_base.h"

namespace ABI::Windows::Foundation::Collections {

template <typename T>
class IVectorView : public IInspectable {
 public:
  virtual HRESULT GetAt(std::uint32_t index, T* item) = 0;
  virtual HRESULT get_Size(std::uint32_t* size) = 0;
};

}  // namespace ABI::Windows::Foundation::Collections
