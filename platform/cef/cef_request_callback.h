// Callbacks through which a handler finishes a request decision later: continue or cancel.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_string.h"

// Continues or cancels the request that is waiting for the handler.
class CefCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue() = 0;
  virtual void Cancel() = 0;
};

// Answers a request for credentials.
class CefAuthCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(const CefString& username, const CefString& password) = 0;
  virtual void Cancel() = 0;
};

// Answers a renderer that stopped responding: wait longer, or end it.
class CefUnresponsiveProcessCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Wait() = 0;
  virtual void Terminate() = 0;
};
