// Receives a string the engine produces asynchronously (a frame's source or text).
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_string.h"

class CefStringVisitor : public virtual CefBaseRefCounted {
 public:
  // Called once, on the UI thread of the browser process.
  virtual void Visit(const CefString& string) = 0;
};
