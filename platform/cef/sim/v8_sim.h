// Controls of the simulated renderer's script engine (real V8), for the simulated frames and for
// tests. The process has one isolate; it starts on first use on the calling thread, which from
// then on is the only thread that may use the script layer.
#pragma once

#include <string>

#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_v8.h"

namespace cef_sim {

struct V8ContextSetup {
  CefRefPtr<CefBrowser> browser;  // what CefV8Context::GetBrowser gives (may be null)
  CefRefPtr<CefFrame> frame;      // what CefV8Context::GetFrame gives (may be null)
  std::string url;                // the page's address, shown as `location`
  std::string user_agent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) OrvelSim/1.0";
};

// A new script context whose global object has `window` (itself), `navigator` (userAgent,
// language, platform) and `location` (href and its parts), after every registered extension ran
// in it. Null, with a log line, when the context cannot be made (for example an extension whose
// code does not compile).
CefRefPtr<CefV8Context> CreateV8Context(const V8ContextSetup& setup);

// Ends a context as the engine does when its frame navigates away or goes: the context and every
// value taken from it become invalid. Releasing twice does nothing.
void ReleaseV8Context(CefRefPtr<CefV8Context> context);

struct V8ScriptResult {
  bool ok = false;
  std::string value;      // the result as JSON, or "undefined" when it has no JSON form
  std::string exception;  // the uncaught exception's message, e.g. "Uncaught Error: text"
  int line = 0;           // the exception's line
};

// Runs a script as a frame runs one: an uncaught exception is written to the log as the page's
// console line (INFO, "CONSOLE") and returned; it never reaches the caller's own script.
V8ScriptResult RunV8Script(CefRefPtr<CefV8Context> context, const std::string& code,
                           const std::string& script_url = std::string(), int start_line = 0);

// Between tests: releases every context and drops the handlers of registered extensions. Their
// code stays registered with V8 (it cannot be removed); registering the same name with the same
// code again binds the new handler.
void ResetV8ForTesting();

// Releases everything, then disposes the isolate, V8 and its platform. Final: V8 cannot start
// again in this process, and the script layer answers with null values from then on.
void ShutdownV8();

}  // namespace cef_sim
