// Script values and exceptions. A value's kind and primitive content are taken when it is
// wrapped, as the engine types them; objects, dates and other non-primitives keep a handle.
#include <cstdint>
#include <new>
#include <string>

#include "platform/cef/sim/v8_internal.h"

namespace cef_sim::v8_internal {
namespace {

// kUInt holds the numbers from 2^31 to 2^32-1; the int member keeps their bits.
enum class Kind { kUndefined, kNull, kBool, kInt, kUInt, kDouble, kString, kDate, kObject, kOther };

// Each instance takes one of two forms. Primitive kinds carry their content in bool_, int_,
// double_ or string_ and need no isolate. kDate, kObject and kOther hold a V8 global handle in
// holder_, with has_handle_ set. Unwrap turns either form back into a V8 value, and each getter
// reads only the member that matches kind_.
class ValueImpl : public CefV8Value {
 public:
  explicit ValueImpl(Kind kind) : kind_(kind) {}
  // The tests run in order. IsInt32 comes before IsUint32, so 5 becomes kInt and only 2^31 to
  // 2^32-1 reach kUInt: for example, 3000000000 is stored in int_ as its bit pattern. Numbers that
  // fit neither type, such as 1.5 or -3000000000, fall through to kDouble.
  ValueImpl(v8::Isolate* isolate, CefRefPtr<ContextImpl> owner, v8::Local<v8::Value> value)
      : owner_(owner) {
    if (value->IsUndefined()) {
      kind_ = Kind::kUndefined;
    } else if (value->IsNull()) {
      kind_ = Kind::kNull;
    } else if (value->IsBoolean()) {
      kind_ = Kind::kBool;
      bool_ = value->BooleanValue(isolate);
    } else if (value->IsInt32()) {
      kind_ = Kind::kInt;
      int_ = value.As<v8::Int32>()->Value();
    } else if (value->IsUint32()) {
      kind_ = Kind::kUInt;
      int_ = static_cast<int>(value.As<v8::Uint32>()->Value());
    } else if (value->IsNumber()) {
      kind_ = Kind::kDouble;
      double_ = value.As<v8::Number>()->Value();
    } else if (value->IsString()) {
      kind_ = Kind::kString;
      string_ = ToUtf8(isolate, value);
    } else {
      if (value->IsDate()) {
        kind_ = Kind::kDate;
      } else {
        kind_ = value->IsObject() ? Kind::kObject : Kind::kOther;  // symbols, big integers
      }
      // The array and function flags are recorded for every non-primitive, but only kObject values
      // can be read through GetValue.
      is_array_ = value->IsArray();
      is_function_ = value->IsFunction();
      // Placement new builds the Global inside the union. The union never destroys it by itself,
      // so the destructor must call ~Global by hand when has_handle_ is set.
      new (&holder_.handle) v8::Global<v8::Value>(isolate, value);
      has_handle_ = true;
    }
  }

  // Holder's destructor is empty, so this explicit call is the only place the handle is released.
  ~ValueImpl() override {
    // After shutdown the handle went with the isolate and must not be touched.
    if (has_handle_ && IsAlive()) holder_.handle.~Global();
  }

  // These factories make values outside any context: owner_ stays null and has_handle_ stays
  // false, so IsValid reports true for them.
  static CefRefPtr<CefV8Value> Primitive(Kind kind) { return new ValueImpl(kind); }
  static CefRefPtr<CefV8Value> Bool(bool value) {
    auto* result = new ValueImpl(Kind::kBool);
    result->bool_ = value;
    return result;
  }
  static CefRefPtr<CefV8Value> Int(int value) {
    auto* result = new ValueImpl(Kind::kInt);
    result->int_ = value;
    return result;
  }
  static CefRefPtr<CefV8Value> Double(double value) {
    auto* result = new ValueImpl(Kind::kDouble);
    result->double_ = value;
    return result;
  }
  static CefRefPtr<CefV8Value> String(std::string value) {
    auto* result = new ValueImpl(Kind::kString);
    result->string_ = std::move(value);
    return result;
  }

  // CefV8Value
  // Primitives made here are plain data; values from script live as long as their context.
  bool IsValid() override {
    // A value wrapped with an owner reports its context's validity. Even primitives read from
    // script turn invalid when that context goes, though their data is still stored.
    if (owner_) return owner_->IsValid();
    // Without an owner, a primitive is always valid, and a held handle is valid only while IsAlive
    // returns true.
    return !has_handle_ || IsAlive();
  }
  bool IsUndefined() override { return kind_ == Kind::kUndefined; }
  bool IsNull() override { return kind_ == Kind::kNull; }
  bool IsBool() override { return kind_ == Kind::kBool; }
  bool IsInt() override { return kind_ == Kind::kInt; }
  // Both integer kinds answer true here and in IsDouble. So an int of 5 reports IsInt, IsUInt and
  // IsDouble.
  bool IsUInt() override { return IsInteger(); }
  bool IsDouble() override { return IsInteger() || kind_ == Kind::kDouble; }
  bool IsDate() override { return kind_ == Kind::kDate; }
  bool IsString() override { return kind_ == Kind::kString; }
  bool IsObject() override { return kind_ == Kind::kObject; }
  bool IsArray() override { return is_array_; }
  bool IsFunction() override { return is_function_; }

  bool GetBoolValue() override { return kind_ == Kind::kBool && bool_; }
  // A kUInt's bits come back unchanged, so 3000000000 reads as a negative int here, but as
  // 3000000000 from GetUIntValue and GetDoubleValue. When the kind does not match, each getter
  // gives 0, false or empty text instead of converting.
  int GetIntValue() override { return IsInteger() ? int_ : 0; }
  uint32_t GetUIntValue() override { return IsInteger() ? static_cast<uint32_t>(int_) : 0; }
  double GetDoubleValue() override {
    if (kind_ == Kind::kInt) return int_;
    // Casting through uint32_t first restores the unsigned value, so the stored bits of 3000000000
    // give 3000000000.0.
    if (kind_ == Kind::kUInt) return static_cast<uint32_t>(int_);
    return kind_ == Kind::kDouble ? double_ : 0;
  }
  CefString GetStringValue() override { return kind_ == Kind::kString ? string_ : std::string(); }

  // Returns null for non-objects, for invalid values, and when the property read throws.
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override {
    return Get([&](v8::Isolate* isolate, v8::Local<v8::Context> context,
                   v8::Local<v8::Object> object) {
      return object->Get(context, ToV8String(isolate, key.ToString()));
    });
  }

  CefRefPtr<CefV8Value> GetValue(int index) override {
    return Get([&](v8::Isolate* isolate, v8::Local<v8::Context> context,
                   v8::Local<v8::Object> object) -> v8::MaybeLocal<v8::Value> {
      // A negative index yields undefined instead of being cast to a huge unsigned index: -1 would
      // otherwise become 4294967295.
      if (index < 0) return v8::Undefined(isolate);
      return object->Get(context, static_cast<uint32_t>(index));
    });
  }

  int GetArrayLength() override {
    // Non-arrays and invalid values report a length of 0 without touching the handle.
    if (!is_array_ || !IsValid()) return 0;
    v8::Isolate* isolate = GetIsolate();
    v8::HandleScope scope(isolate);
    return static_cast<int>(holder_.handle.Get(isolate).As<v8::Array>()->Length());
  }

  // The V8 value; empty when invalid.
  v8::Local<v8::Value> Unwrap(v8::Isolate* isolate) {
    // Primitive kinds build a fresh V8 value from the stored data on each call and never consult
    // IsValid. Only the kinds that hold a handle check validity.
    switch (kind_) {
      case Kind::kUndefined: return v8::Undefined(isolate);
      case Kind::kNull: return v8::Null(isolate);
      case Kind::kBool: return v8::Boolean::New(isolate, bool_);
      case Kind::kInt: return v8::Integer::New(isolate, int_);
      case Kind::kUInt: return v8::Integer::NewFromUnsigned(isolate, static_cast<uint32_t>(int_));
      case Kind::kDouble: return v8::Number::New(isolate, double_);
      case Kind::kString: return ToV8String(isolate, string_);
      case Kind::kDate:
      case Kind::kObject:
      case Kind::kOther: break;
    }
    if (!IsValid()) return v8::Local<v8::Value>();
    return holder_.handle.Get(isolate);
  }

 private:
  bool IsInteger() const { return kind_ == Kind::kInt || kind_ == Kind::kUInt; }

  // Reads a member of this object in the context it was made in; null when reading throws.
  template <typename Getter>
  CefRefPtr<CefV8Value> Get(Getter getter) {
    // Only kObject values are readable, so kDate and kOther values return null here.
    if (kind_ != Kind::kObject || !IsValid()) return nullptr;
    v8::Isolate* isolate = GetIsolate();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Object> object = holder_.handle.Get(isolate).As<v8::Object>();
    v8::Local<v8::Context> context;
    // The object's creation context comes first and the isolate's current context is the fallback.
    // With neither, the read is abandoned.
    if (!object->GetCreationContext().ToLocal(&context)) context = isolate->GetCurrentContext();
    if (context.IsEmpty()) return nullptr;
    v8::Context::Scope context_scope(context);
    // The TryCatch keeps a throwing getter's exception from spreading. The failed read shows up as
    // an empty MaybeLocal and turns into null.
    v8::TryCatch try_catch(isolate);
    v8::Local<v8::Value> result;
    if (!getter(isolate, context, object).ToLocal(&result)) return nullptr;
    // The result shares this value's owner, so its validity follows the same context.
    return WrapValue(isolate, owner_, result);
  }

  Kind kind_ = Kind::kUndefined;
  bool bool_ = false;
  // kInt and kUInt both use this member, and kUInt stores the unsigned number's bits here.
  int int_ = 0;
  double double_ = 0;
  std::string string_;
  bool is_array_ = false;
  bool is_function_ = false;
  // owner_ is null for values built by the factories. Otherwise it is the context whose IsValid
  // decides this value's validity.
  CefRefPtr<ContextImpl> owner_;
  // True only once holder_.handle has been constructed. The destructor and IsValid rely on it.
  bool has_handle_ = false;
  // A union, so the Global is never constructed for primitive values and its destructor runs only
  // when called by hand.
  union Holder {
    Holder() {}
    ~Holder() {}
    v8::Global<v8::Value> handle;
  } holder_;

  IMPLEMENT_REFCOUNTING(ValueImpl);
};

// An immutable snapshot: every field is copied to plain strings and ints when it is made, so it
// stays readable without the isolate.
class ExceptionImpl : public CefV8Exception {
 public:
  ExceptionImpl(std::string message, std::string source_line, std::string resource_name,
                int line, int start_column, int end_column)
      : message_(std::move(message)),
        source_line_(std::move(source_line)),
        resource_name_(std::move(resource_name)),
        line_(line),
        start_column_(start_column),
        end_column_(end_column) {}

  CefString GetMessage() override { return message_; }
  CefString GetSourceLine() override { return source_line_; }
  CefString GetScriptResourceName() override { return resource_name_; }
  int GetLineNumber() override { return line_; }
  int GetStartColumn() override { return start_column_; }
  int GetEndColumn() override { return end_column_; }

 private:
  const std::string message_;
  const std::string source_line_;
  const std::string resource_name_;
  const int line_;
  const int start_column_;
  const int end_column_;

  IMPLEMENT_REFCOUNTING(ExceptionImpl);
};

}  // namespace

CefRefPtr<CefV8Value> WrapValue(v8::Isolate* isolate, CefRefPtr<ContextImpl> owner,
                                v8::Local<v8::Value> value) {
  // An empty handle becomes a context-free undefined, not a value tied to owner.
  if (value.IsEmpty()) return ValueImpl::Primitive(Kind::kUndefined);
  return new ValueImpl(isolate, owner, value);
}

v8::Local<v8::Value> UnwrapValue(v8::Isolate* isolate, CefRefPtr<CefV8Value> value) {
  if (!value) return v8::Local<v8::Value>();
  // Precondition: every CefV8Value passed here must be a ValueImpl made in this file, because the
  // cast is not checked.
  return static_cast<ValueImpl*>(value.get())->Unwrap(isolate);
}

CefRefPtr<CefV8Exception> MakeException(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                        const v8::TryCatch& try_catch) {
  v8::Local<v8::Message> message = try_catch.Message();
  // Without a message only the exception itself is known. A terminated script gets fixed text, and
  // anything else gets "Uncaught " plus the exception as UTF-8. Source and resource are empty and
  // all positions are 0.
  if (message.IsEmpty()) {
    std::string text = try_catch.HasTerminated() ? "script terminated"
                                                 : "Uncaught " + ToUtf8(isolate, try_catch.Exception());
    return new ExceptionImpl(text, "", "", 0, 0, 0);
  }
  v8::Local<v8::String> source_line;
  std::string source;
  // A missing source line leaves source empty rather than failing the whole exception.
  if (message->GetSourceLine(context).ToLocal(&source_line)) source = ToUtf8(isolate, source_line);
  return new ExceptionImpl(ToUtf8(isolate, message->Get()), source,
                           ToUtf8(isolate, message->GetScriptResourceName()),
                           message->GetLineNumber(context).FromMaybe(0),
                           message->GetStartColumn(context).FromMaybe(0),
                           message->GetEndColumn(context).FromMaybe(0));
}

}  // namespace cef_sim::v8_internal

using cef_sim::v8_internal::Kind;
using cef_sim::v8_internal::ValueImpl;

// Primitive values need no context: they become V8 values when handed to script.
CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
  return ValueImpl::Primitive(Kind::kUndefined);
}

CefRefPtr<CefV8Value> CefV8Value::CreateNull() { return ValueImpl::Primitive(Kind::kNull); }

CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) { return ValueImpl::Bool(value); }

CefRefPtr<CefV8Value> CefV8Value::CreateInt(int value) { return ValueImpl::Int(value); }

CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) { return ValueImpl::Double(value); }

CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
  return ValueImpl::String(value.ToString());
}
