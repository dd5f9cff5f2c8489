#include "bridge/v8_argument_transfer.h"

#include <string>

#include "platform/cef/cef_logging.h"

namespace {

// How a value is named in log lines: its kind, never its content.
std::string DescribeKind(CefRefPtr<CefV8Value> value) {
  if (!value || !value->IsValid()) return "invalid value";
  if (value->IsDate()) return "date";
  if (value->IsFunction()) return "function";
  if (value->IsObject()) return "object";
  return "value of another kind";
}

}  // namespace

void TransferV8Arguments(const CefV8ValueList& arguments, CefRefPtr<CefProcessMessage> message) {
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetSize(arguments.size());
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (!SetListValueFromV8(list, i, arguments[i])) {
      LOG(ERROR) << "failed to xfer argument " << i << " = " << DescribeKind(arguments[i]);
    }
  }
}

bool SetListValueFromV8(CefRefPtr<CefListValue> list, size_t index, CefRefPtr<CefV8Value> value) {
  if (!value || !value->IsValid()) return true;
  if (value->IsNull() || value->IsUndefined()) return true;
  if (value->IsArray()) {
    CefRefPtr<CefListValue> inner = CefListValue::Create();
    SetListFromV8Array(value, inner);
    list->SetList(index, inner);
    return true;
  }
  if (value->IsString()) return list->SetString(index, value->GetStringValue());
  if (value->IsBool()) return list->SetBool(index, value->GetBoolValue());
  // Every number is a double, so the int test comes first; unsigned integers above the int range
  // are carried as doubles, not wrapped.
  if (value->IsInt()) return list->SetInt(index, value->GetIntValue());
  if (value->IsDouble()) return list->SetDouble(index, value->GetDoubleValue());
  return false;
}

bool SetListFromV8Array(CefRefPtr<CefV8Value> array, CefRefPtr<CefListValue> list) {
  if (!array || !array->IsArray()) return false;
  const int length = array->GetArrayLength();
  if (length == 0) return true;
  list->SetSize(static_cast<size_t>(length));
  bool all_carried = true;
  for (int i = 0; i < length; ++i) {
    // A throwing element getter gives a null reference: the entry stays null.
    if (!SetListValueFromV8(list, static_cast<size_t>(i), array->GetValue(i))) all_carried = false;
  }
  return all_carried;
}

void DumpV8Arguments(const CefV8ValueList& arguments) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const CefRefPtr<CefV8Value>& value = arguments[i];
    std::string shown = " invalid ";
    if (value && value->IsValid()) {
      shown = value->IsString() ? value->GetStringValue().ToString() : "?";
    }
    LOG(ERROR) << "arg[" << i << "]" << shown;
  }
}
