// Posting closures to the engine's named threads, as the engine's wrapper offers it.
#pragma once

#include "platform/cef/cef_callback.h"
#include "platform/cef/cef_task.h"

// A task that runs the closure once.
CefRefPtr<CefTask> CefCreateClosureTask(base::OnceClosure closure);

bool CefPostTask(CefThreadId thread_id, base::OnceClosure closure);
bool CefPostDelayedTask(CefThreadId thread_id, base::OnceClosure closure, int64_t delay_ms);
