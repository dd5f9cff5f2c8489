// An image the engine hands out, such as a downloaded favicon.
#pragma once

#include <cstddef>

#include "platform/cef/cef_base.h"

class CefImage : public virtual CefBaseRefCounted {
 public:
  virtual bool IsEmpty() = 0;
  // In device-independent pixels.
  virtual size_t GetWidth() = 0;
  virtual size_t GetHeight() = 0;
};
