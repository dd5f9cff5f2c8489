// Script values into process-message arguments: strings, booleans, numbers and arrays (element by
// element) are carried; null and undefined become null entries; objects, functions and dates
// cannot be carried and leave their entry null.
#pragma once

#include "platform/cef/cef_process_message.h"
#include "platform/cef/cef_v8.h"
#include "platform/cef/cef_values.h"

// Sizes the message's argument list to the argument count and converts each argument; an argument
// that cannot be carried is logged and left null.
void TransferV8Arguments(const CefV8ValueList& arguments, CefRefPtr<CefProcessMessage> message);

// Stores `value` at `index` of `list`. False when the value cannot be carried.
bool SetListValueFromV8(CefRefPtr<CefListValue> list, size_t index, CefRefPtr<CefV8Value> value);

// Fills `list` with the array's elements. False when `array` is not an array or an element could
// not be carried (every element is converted regardless).
bool SetListFromV8Array(CefRefPtr<CefV8Value> array, CefRefPtr<CefListValue> list);

// One error line per argument: its text for a string, "?" for another kind, " invalid " for an
// invalid value.
void DumpV8Arguments(const CefV8ValueList& arguments);
