// The engine's performance tracing: one trace at a time, written to a file when it ends.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_string.h"

// Told once tracing has begun (UI thread).
class CefCompletionCallback : public virtual CefBaseRefCounted {
 public:
  virtual void OnComplete() = 0;
};

// Told when the trace file has been written (UI thread).
class CefEndTracingCallback : public virtual CefBaseRefCounted {
 public:
  virtual void OnEndTracingComplete(const CefString& tracing_file) = 0;
};

// Starts tracing with the given categories (empty: the default set); `callback` may be null.
// False when tracing runs already or the engine does not run. UI thread.
bool CefBeginTracing(const CefString& categories, CefRefPtr<CefCompletionCallback> callback);

// Ends tracing and writes the trace to `tracing_file` (empty: a new file in the temporary folder);
// `callback` may be null. False when no trace runs. UI thread.
bool CefEndTracing(const CefString& tracing_file, CefRefPtr<CefEndTracingCallback> callback);
