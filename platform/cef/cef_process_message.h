// Messages between the browser process and renderer processes: a name and a list of values.
// Sending a message hands its content over: the sender's reference becomes invalid.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_shared_memory_region.h"
#include "platform/cef/cef_string.h"
#include "platform/cef/cef_values.h"

typedef enum {
  PID_BROWSER,
  PID_RENDERER,
} cef_process_id_t;
using CefProcessId = cef_process_id_t;

class CefProcessMessage : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefProcessMessage> Create(const CefString& name);

  virtual bool IsValid() = 0;
  virtual bool IsReadOnly() = 0;
  virtual CefRefPtr<CefProcessMessage> Copy() = 0;
  virtual CefString GetName() = 0;
  // Null once the message is no longer valid, and for a message built with
  // CefSharedProcessMessageBuilder.
  virtual CefRefPtr<CefListValue> GetArgumentList() = 0;
  // The memory of a message built with CefSharedProcessMessageBuilder, else null.
  virtual CefRefPtr<CefSharedMemoryRegion> GetSharedMemoryRegion() = 0;
};
