// A read-only block of memory that came with a process message.
#pragma once

#include <cstddef>

#include "platform/cef/cef_base.h"

class CefSharedMemoryRegion : public virtual CefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual size_t Size() = 0;
  virtual const void* Memory() = 0;
};
