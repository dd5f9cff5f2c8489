// Internals of the script layer on V8, shared by its source files only. Files that include this
// are compiled without UBSan's vptr check (libnode is built without RTTI).
#pragma once

#include <v8.h>

#include <string>

#include "platform/cef/cef_v8.h"

namespace cef_sim::v8_internal {

// The process's isolate, started on first use and entered on the calling thread; null once V8
// has been shut down. Stops the process when called from another thread.
v8::Isolate* GetIsolate();
// True while the isolate exists: handles may be released.
bool IsAlive();

v8::Local<v8::String> ToV8String(v8::Isolate* isolate, const std::string& text);
// The UTF-8 text of a value converted to a string ("" when the conversion throws).
std::string ToUtf8(v8::Isolate* isolate, v8::Local<v8::Value> value);

class ContextImpl : public CefV8Context {
 public:
  ContextImpl(v8::Isolate* isolate, v8::Local<v8::Context> context,
              CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);
  ~ContextImpl() override;

  // CefV8Context
  bool IsValid() override;
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefFrame> GetFrame() override;
  CefRefPtr<CefV8Value> GetGlobal() override;
  bool Enter() override;
  bool Exit() override;
  bool IsSame(CefRefPtr<CefV8Context> that) override;
  bool Eval(const CefString& code, const CefString& script_url, int start_line,
            CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception) override;

  // The V8 context; empty once released.
  v8::Local<v8::Context> Local(v8::Isolate* isolate) const;
  // Invalidates the context: leaves it if entered, drops the handle, browser and frame.
  void Invalidate();

  // The record of a V8 context made by CreateV8Context; null for any other or a released one.
  static ContextImpl* FromV8(v8::Local<v8::Context> context);

 private:
  bool valid_ = true;
  int enter_count_ = 0;
  v8::Global<v8::Context> context_;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;

  IMPLEMENT_REFCOUNTING(ContextImpl);
};

// A script value taken from V8, tied to `owner` (may be null: then valid while V8 lives).
CefRefPtr<CefV8Value> WrapValue(v8::Isolate* isolate, CefRefPtr<ContextImpl> owner,
                                v8::Local<v8::Value> value);
// The V8 value of a CefV8Value; empty for null or invalid values.
v8::Local<v8::Value> UnwrapValue(v8::Isolate* isolate, CefRefPtr<CefV8Value> value);

// The exception caught by `try_catch`.
CefRefPtr<CefV8Exception> MakeException(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                        const v8::TryCatch& try_catch);

// Every context made by CreateV8Context and not yet released.
void TrackContext(CefRefPtr<ContextImpl> context);
void UntrackContext(ContextImpl* context);
void ReleaseAllContexts();

// Drops the handlers of every registered extension (the extensions stay registered).
void UnbindExtensions();

}  // namespace cef_sim::v8_internal
