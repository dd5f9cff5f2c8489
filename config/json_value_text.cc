/*
 * Converts JSON values to the text forms the configuration stores. Each scalar type is converted
 * directly and reals go through printf's "%f". JsonArrayToStrings applies JsonValueToString to
 * each element of an array.
 */
#include "config/json_value_text.h"

#include <cstdio>
#include <exception>

#include "platform/cef/cef_logging.h"

std::string JsonValueToString(const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue:
      return std::string();
    case Json::intValue:
      return std::to_string(value.asLargestInt());
    case Json::uintValue:
      return std::to_string(value.asLargestUInt());
    case Json::realValue: {
      const double real = value.asDouble();
      // The first snprintf only measures: with a null buffer it returns the length, 8 for 3.5
      // ("3.500000"). The second writes into the string, and size + 1 leaves room for the
      // terminator at the string's own end.
      const int size = std::snprintf(nullptr, 0, "%f", real);
      std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
      std::snprintf(text.data(), text.size() + 1, "%f", real);
      return text;
    }
    case Json::stringValue:
      return value.asString();
    case Json::booleanValue:
      return value.asBool() ? "true" : "false";
    default:
      LOG(ERROR) << "Type is not a valid string: " << static_cast<int>(value.type());
      return std::string();
  }
}

std::vector<std::string> JsonArrayToStrings(const Json::Value& value) {
  std::vector<std::string> result;
  if (!value.isArray()) return result;
  try {
    // An exception ends the loop, and the strings made before it are still returned.
    for (const Json::Value& element : value) result.push_back(JsonValueToString(element));
  } catch (const std::exception& e) {
    LOG(ERROR) << "Got exception: " << e.what();
  }
  return result;
}
