// Callbacks of a request context.
#pragma once

#include "platform/cef/cef_base.h"

class CefRequestContext;

class CefRequestContextHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnRequestContextInitialized(CefRefPtr<CefRequestContext> request_context);
};
