// Builds a process message that carries a block of memory instead of an argument list.
#pragma once

#include <cstddef>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_process_message.h"
#include "platform/cef/cef_string.h"

class CefSharedProcessMessageBuilder : public virtual CefBaseRefCounted {
 public:
  // A builder with `byte_size` zero-filled bytes; null when the size is 0.
  static CefRefPtr<CefSharedProcessMessageBuilder> Create(const CefString& name,
                                                          size_t byte_size);

  // False once Build has been called.
  virtual bool IsValid() = 0;
  virtual size_t Size() = 0;
  // Writable memory of Size() bytes; null once built.
  virtual void* Memory() = 0;
  // The message; the builder is no longer valid afterwards. Null when already built.
  virtual CefRefPtr<CefProcessMessage> Build() = 0;
};
