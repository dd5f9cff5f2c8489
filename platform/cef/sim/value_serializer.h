// Values as bytes, for process messages that cross a process boundary.
#pragma once

#include <string>

#include "platform/cef/cef_values.h"

namespace cef_sim {

std::string SerializeList(CefRefPtr<CefListValue> list);
// Null (with an ERROR line) when the bytes are not a serialized list.
CefRefPtr<CefListValue> DeserializeList(const std::string& bytes);

}  // namespace cef_sim
