// The engine's script layer: values, native handlers, script contexts, exceptions and script
// extensions. Everything here is used on the renderer's main thread, inside a script context
// (a handler call, a context callback, or between Enter and Exit of a stored context).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_string.h"

class CefV8Exception;
class CefV8Handler;
class CefV8Value;

using CefV8ValueList = std::vector<CefRefPtr<CefV8Value>>;

// A script context: the global object of one frame's page.
class CefV8Context : public virtual CefBaseRefCounted {
 public:
  // The context whose code is running, or null outside any context.
  static CefRefPtr<CefV8Context> GetCurrentContext();
  // The context that was entered last (the caller's, inside a handler), or null.
  static CefRefPtr<CefV8Context> GetEnteredContext();

  // False once the frame's context has been released.
  virtual bool IsValid() = 0;
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  virtual CefRefPtr<CefFrame> GetFrame() = 0;
  virtual CefRefPtr<CefV8Value> GetGlobal() = 0;
  // Makes this the current context until the matching Exit.
  virtual bool Enter() = 0;
  virtual bool Exit() = 0;
  virtual bool IsSame(CefRefPtr<CefV8Context> that) = 0;
  // Runs `code` in this context. Returns true with the result in `retval`, or false with the
  // thrown exception in `exception`. `start_line` is the first line's number (0 counts as 1).
  virtual bool Eval(const CefString& code, const CefString& script_url, int start_line,
                    CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception) = 0;
};

// Implements the native functions of a script extension.
class CefV8Handler : public virtual CefBaseRefCounted {
 public:
  // Called for the native function `name` with `object` as its receiver. Returns true when
  // handled: then a non-empty `exception` raises an Error with that message in the calling
  // script, otherwise `retval` (undefined when unset) is the call's result. Returning false makes
  // the call return undefined.
  virtual bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                       const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                       CefString& exception) = 0;
};

// An exception thrown by script.
class CefV8Exception : public virtual CefBaseRefCounted {
 public:
  virtual CefString GetMessage() = 0;  // e.g. "Uncaught Error: text"
  virtual CefString GetSourceLine() = 0;
  virtual CefString GetScriptResourceName() = 0;
  virtual int GetLineNumber() = 0;  // 1-based, 0 when unknown
  virtual int GetStartColumn() = 0;
  virtual int GetEndColumn() = 0;
};

// The script stack at an uncaught exception, as the renderer's callbacks receive it. The system
// only passes it on.
class CefV8StackTrace : public virtual CefBaseRefCounted {};

// A script value. Its kind is fixed when it is taken from script. The number kinds nest: every
// number is a double; a number that is a 32-bit signed integer is an int and a uint; one from
// 2^31 to 2^32-1 is a uint only. A string is a primitive string; an array is a real array.
// Objects, arrays and functions are objects; dates are dates, not objects.
class CefV8Value : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefV8Value> CreateUndefined();
  static CefRefPtr<CefV8Value> CreateNull();
  static CefRefPtr<CefV8Value> CreateBool(bool value);
  static CefRefPtr<CefV8Value> CreateInt(int value);
  static CefRefPtr<CefV8Value> CreateDouble(double value);
  static CefRefPtr<CefV8Value> CreateString(const CefString& value);

  // False once the value's context has been released.
  virtual bool IsValid() = 0;
  virtual bool IsUndefined() = 0;
  virtual bool IsNull() = 0;
  virtual bool IsBool() = 0;
  virtual bool IsInt() = 0;
  virtual bool IsUInt() = 0;
  virtual bool IsDouble() = 0;
  virtual bool IsDate() = 0;
  virtual bool IsString() = 0;
  virtual bool IsObject() = 0;
  virtual bool IsArray() = 0;
  virtual bool IsFunction() = 0;

  // Each gives false, 0 or the empty text for a value of another kind. GetIntValue and
  // GetUIntValue give the 32 bits of either integer kind (a uint above 2^31-1 wraps to a negative
  // int, a negative int to a large uint); GetDoubleValue gives any number's value.
  virtual bool GetBoolValue() = 0;
  virtual int GetIntValue() = 0;
  virtual uint32_t GetUIntValue() = 0;
  virtual double GetDoubleValue() = 0;
  virtual CefString GetStringValue() = 0;

  // Members of an object or elements of an array: undefined when missing; null when reading it
  // throws (the exception goes no further) and for a value that is not an object.
  virtual CefRefPtr<CefV8Value> GetValue(const CefString& key) = 0;
  virtual CefRefPtr<CefV8Value> GetValue(int index) = 0;
  // 0 for a value that is not an array.
  virtual int GetArrayLength() = 0;
};

// Registers a script extension: `javascript_code` runs in every script context created from now
// on, before any page script, and its "native function NAME();" declarations call `handler`
// with NAME. The code is read as Latin-1. The registration keeps a reference to the handler.
bool CefRegisterExtension(const CefString& extension_name, const CefString& javascript_code,
                          CefRefPtr<CefV8Handler> handler);
