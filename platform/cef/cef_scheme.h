// Registration of custom schemes, while a process starts.
#pragma once

#include "platform/cef/cef_string.h"

class CefSchemeRegistrar {
 public:
  virtual bool AddCustomScheme(const CefString& scheme_name, int options) = 0;

 protected:
  virtual ~CefSchemeRegistrar() = default;
};
