// Script contexts: creation with the page globals, enter and exit, evaluation.
#include <boost/url/parse.hpp>

#include <algorithm>

#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/v8_internal.h"
#include "platform/cef/sim/v8_sim.h"

namespace cef_sim::v8_internal {
namespace {

// Embedder data slot holding the context's ContextImpl (slot 0 is the debugger's).
constexpr int kContextSlot = 1;

// Check() stops the process if the property cannot be set, so callers never handle a failed set.
void Set(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Object> object,
         const char* key, const std::string& value) {
  object->Set(context, ToV8String(isolate, key), ToV8String(isolate, value)).Check();
}

// Reads this.href when called rather than capturing the address, so a script that reassigns
// location.href changes what toString returns; if the read throws, nothing is returned and the
// exception stays with the script.
void LocationToString(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Value> href;
  if (info.This()->Get(isolate->GetCurrentContext(), ToV8String(isolate, "href")).ToLocal(&href))
    info.GetReturnValue().Set(href);
}

v8::Local<v8::Object> MakeLocation(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                   const std::string& url) {
  v8::Local<v8::Object> location = v8::Object::New(isolate);
  std::string protocol, host, hostname, port, pathname, search, hash, origin = "null";
  auto parsed = boost::urls::parse_uri(url);
  if (parsed) {
    const boost::urls::url_view& u = *parsed;
    protocol = std::string(u.scheme()) + ":";
    hostname = std::string(u.encoded_host());
    port = std::string(u.port());
    host = u.has_port() ? hostname + ":" + port : hostname;
    pathname = std::string(u.encoded_path());
    if (u.has_query()) search = "?" + std::string(u.encoded_query());
    if (u.has_fragment()) hash = "#" + std::string(u.encoded_fragment());
    if (u.has_authority() && !hostname.empty()) {
      if (pathname.empty()) pathname = "/";
      origin = protocol + "//" + host;
    }
  }
  Set(isolate, context, location, "href", url);
  Set(isolate, context, location, "protocol", protocol);
  Set(isolate, context, location, "host", host);
  Set(isolate, context, location, "hostname", hostname);
  Set(isolate, context, location, "port", port);
  Set(isolate, context, location, "pathname", pathname);
  Set(isolate, context, location, "search", search);
  Set(isolate, context, location, "hash", hash);
  Set(isolate, context, location, "origin", origin);
  // toString is an ordinary own data property, so scripts can overwrite it like the other fields.
  location
      ->Set(context, ToV8String(isolate, "toString"),
            v8::Function::New(context, LocationToString).ToLocalChecked())
      .Check();
  return location;
}

// window and navigator are read-only and undeletable; location is only undeletable, so a script
// can still assign a new value to it.
void DefinePageGlobals(v8::Isolate* isolate, v8::Local<v8::Context> context,
                       const V8ContextSetup& setup) {
  v8::Local<v8::Object> global = context->Global();
  auto fixed = static_cast<v8::PropertyAttribute>(v8::ReadOnly | v8::DontDelete);
  global->DefineOwnProperty(context, ToV8String(isolate, "window"), global, fixed).Check();

  v8::Local<v8::Object> navigator = v8::Object::New(isolate);
  Set(isolate, context, navigator, "userAgent", setup.user_agent);
  Set(isolate, context, navigator, "language", "en-US");
  Set(isolate, context, navigator, "platform", "Win32");
  global->DefineOwnProperty(context, ToV8String(isolate, "navigator"), navigator, fixed).Check();

  global
      ->DefineOwnProperty(context, ToV8String(isolate, "location"),
                          MakeLocation(isolate, context, setup.url), v8::DontDelete)
      .Check();
}

}  // namespace

// The Global handle keeps the V8 context alive until Invalidate or the destructor resets it.
ContextImpl::ContextImpl(v8::Isolate* isolate, v8::Local<v8::Context> context,
                         CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame)
    : context_(isolate, context), browser_(browser), frame_(frame) {}

ContextImpl::~ContextImpl() {
  // Released contexts hold no handle; a context still alive at shutdown was released then.
  if (!context_.IsEmpty() && IsAlive()) context_.Reset();
}

// False after Invalidate, and for every context once the engine is disposed even if it was never
// invalidated.
bool ContextImpl::IsValid() { return valid_ && IsAlive(); }

CefRefPtr<CefBrowser> ContextImpl::GetBrowser() { return IsValid() ? browser_ : nullptr; }

CefRefPtr<CefFrame> ContextImpl::GetFrame() { return IsValid() ? frame_ : nullptr; }

// The wrapper is tied to this context, so it becomes invalid when this context is released.
CefRefPtr<CefV8Value> ContextImpl::GetGlobal() {
  if (!IsValid()) return nullptr;
  v8::Isolate* isolate = GetIsolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = Local(isolate);
  return WrapValue(isolate, this, context->Global());
}

// Each successful Enter must be matched by Exit; enter_count_ lets Invalidate unwind entries the
// caller left open.
bool ContextImpl::Enter() {
  if (!IsValid()) return false;
  v8::Isolate* isolate = GetIsolate();
  v8::HandleScope scope(isolate);
  Local(isolate)->Enter();
  ++enter_count_;
  return true;
}

bool ContextImpl::Exit() {
  if (!IsValid() || enter_count_ == 0) return false;
  v8::Isolate* isolate = GetIsolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = Local(isolate);
  // V8 contexts are exited in reverse order of entry; if another context was entered after this
  // one, exiting would unbalance V8's stack, so it refuses and leaves the count unchanged.
  if (!isolate->InContext() || isolate->GetEnteredOrMicrotaskContext() != context) {
    LOG(ERROR) << "script context left out of order";
    return false;
  }
  context->Exit();
  --enter_count_;
  return true;
}

bool ContextImpl::IsSame(CefRefPtr<CefV8Context> that) { return that.get() == this; }

// retval and exception are cleared first so a failing call never leaves values from an earlier
// call in the caller's variables.
bool ContextImpl::Eval(const CefString& code, const CefString& script_url, int start_line,
                       CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception) {
  retval = nullptr;
  exception = nullptr;
  if (!IsValid()) return false;
  v8::Isolate* isolate = GetIsolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = Local(isolate);
  v8::Context::Scope context_scope(context);
  v8::TryCatch try_catch(isolate);
  // start_line is 1-based and the origin offset 0-based: 10 becomes 9, while 0 and 1 both become
  // 0.
  v8::ScriptOrigin origin(isolate, ToV8String(isolate, script_url.ToString()),
                          std::max(start_line, 1) - 1);
  v8::Local<v8::Script> script;
  v8::Local<v8::Value> result;
  if (!v8::Script::Compile(context, ToV8String(isolate, code.ToString()), &origin)
           .ToLocal(&script) ||
      !script->Run(context).ToLocal(&result)) {
    // The TryCatch catches both compile and run errors, so one path builds the exception for
    // either.
    exception = MakeException(isolate, context, try_catch);
    return false;
  }
  retval = WrapValue(isolate, this, result);
  return true;
}

v8::Local<v8::Context> ContextImpl::Local(v8::Isolate* isolate) const {
  return context_.Get(isolate);
}

// A second call returns at once. valid_ drops before the alive check, so a context whose isolate
// is gone still becomes invalid and lets go of its browser and frame.
void ContextImpl::Invalidate() {
  if (!valid_) return;
  valid_ = false;
  if (IsAlive() && !context_.IsEmpty()) {
    v8::Isolate* isolate = GetIsolate();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = Local(isolate);
    // Only unwinds while this context is the innermost entered one; if another context sits above
    // it, the loop stops and the error below is logged.
    while (enter_count_ > 0 && isolate->InContext() &&
           isolate->GetEnteredOrMicrotaskContext() == context) {
      context->Exit();
      --enter_count_;
    }
    if (enter_count_ > 0) LOG(ERROR) << "released a script context that is still entered";
    // Clearing the slot makes FromV8 return null for this V8 context from now on, so later native
    // calls made from it find no owner.
    context->SetAlignedPointerInEmbedderData(kContextSlot, nullptr);
    context_.Reset();
  }
  browser_ = nullptr;
  frame_ = nullptr;
}

// Contexts with too few embedder fields were not made by CreateV8Context; checking the count
// avoids reading a slot that does not exist. The result is a raw pointer and holds no reference.
ContextImpl* ContextImpl::FromV8(v8::Local<v8::Context> context) {
  if (context.IsEmpty() || context->GetNumberOfEmbedderDataFields() <= kContextSlot)
    return nullptr;
  return static_cast<ContextImpl*>(context->GetAlignedPointerFromEmbedderData(kContextSlot));
}

}  // namespace cef_sim::v8_internal

using namespace cef_sim::v8_internal;

// The current context is that of the running function; GetEnteredContext below gives the innermost
// entered one. Both are null outside any context or for contexts not made by CreateV8Context.
CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  v8::Isolate* isolate = GetIsolate();
  if (!isolate || !isolate->InContext()) return nullptr;
  v8::HandleScope scope(isolate);
  return ContextImpl::FromV8(isolate->GetCurrentContext());
}

CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() {
  v8::Isolate* isolate = GetIsolate();
  if (!isolate || !isolate->InContext()) return nullptr;
  v8::HandleScope scope(isolate);
  return ContextImpl::FromV8(isolate->GetEnteredOrMicrotaskContext());
}

namespace cef_sim {

CefRefPtr<CefV8Context> CreateV8Context(const V8ContextSetup& setup) {
  v8::Isolate* isolate = GetIsolate();
  if (!isolate) {
    LOG(ERROR) << "script engine is shut down; no context for " << setup.url;
    return nullptr;
  }
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context;
  {
    // Auto-enabled extensions run inside Context::New; this scope absorbs their exception and only
    // the empty result is reported.
    v8::TryCatch try_catch(isolate);
    context = v8::Context::New(isolate);
  }
  if (context.IsEmpty()) {
    LOG(ERROR) << "script context could not be created for " << setup.url
               << " (a script extension failed)";
    return nullptr;
  }
  v8::Context::Scope context_scope(context);
  // Runs after Context::New, so extension code sees no window, navigator or location while it
  // loads.
  DefinePageGlobals(isolate, context, setup);
  // The slot is set before tracking so FromV8 works for any call that arrives through the tracked
  // context.
  CefRefPtr<ContextImpl> impl = new ContextImpl(isolate, context, setup.browser, setup.frame);
  context->SetAlignedPointerInEmbedderData(kContextSlot, impl.get());
  // The tracked list keeps a reference, so the context survives the caller dropping its pointer
  // until it is released.
  TrackContext(impl);
  return impl;
}

void ReleaseV8Context(CefRefPtr<CefV8Context> context) {
  if (!context || !IsAlive()) return;
  auto* impl = static_cast<ContextImpl*>(context.get());
  // Stops the process when called off the engine's thread before any handle is touched.
  GetIsolate();  // thread check
  impl->Invalidate();
  // On a second release Invalidate returns early and UntrackContext finds nothing, so nothing
  // happens.
  UntrackContext(impl);
}

V8ScriptResult RunV8Script(CefRefPtr<CefV8Context> context, const std::string& code,
                           const std::string& script_url, int start_line) {
  V8ScriptResult result;
  if (!context || !context->IsValid()) {
    result.exception = "script context is not valid";
    return result;
  }
  CefRefPtr<CefV8Value> retval;
  CefRefPtr<CefV8Exception> exception;
  if (!context->Eval(code, script_url, start_line, retval, exception)) {
    result.exception = exception ? exception->GetMessage().ToString() : "script failed";
    result.line = exception ? exception->GetLineNumber() : 0;
    // The level is checked first so the message is not formatted when INFO logging is off.
    if (cef_logging::ShouldCreateLogMessage(cef_logging::LOGGING_INFO)) {
      cef_logging::LogMessage("CONSOLE", result.line, cef_logging::LOGGING_INFO).stream()
          << "\"" << result.exception << "\", source: " << script_url << " (" << result.line
          << ")";
    }
    return result;
  }
  result.ok = true;
  v8::Isolate* isolate = GetIsolate();
  v8::HandleScope scope(isolate);
  auto* impl = static_cast<ContextImpl*>(context.get());
  v8::Local<v8::Context> v8_context = impl->Local(isolate);
  v8::Context::Scope context_scope(v8_context);
  // Absorbs exceptions from Stringify, such as a cyclic object, which then falls through to
  // "undefined".
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::Value> value = UnwrapValue(isolate, retval);
  v8::Local<v8::String> json;
  // 42 becomes "42" and {a:1} becomes {"a":1}; a function or a bare undefined has no JSON form and
  // gives "undefined".
  if (!value.IsEmpty() && !value->IsUndefined() &&
      v8::JSON::Stringify(v8_context, value).ToLocal(&json) && !json->IsUndefined()) {
    result.value = ToUtf8(isolate, json);
  } else {
    result.value = "undefined";
  }
  return result;
}

}  // namespace cef_sim
