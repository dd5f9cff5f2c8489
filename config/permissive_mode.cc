/*
 * Holds the process's permissive flag, which starts true, and sets it from a page's "mode" message
 * parsed as JSON without comments.
 */
#include "config/permissive_mode.h"

#include <stdexcept>

#include <json/reader.h>

#include "config/json_text_parse.h"

PermissiveMode* PermissiveModeFlag() {
  static PermissiveMode flag{true};
  return &flag;
}

bool ReadFlag(const PermissiveMode* flag) { return flag->load(std::memory_order_acquire); }

void ParseModeMessage(PermissiveMode* flag, const std::string& text) {
  if (text.empty()) return;
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  Json::Value root;
  std::string errors;
  if (!ParseJsonText(builder, text, &root, &errors)) {
    throw std::runtime_error("JSON parse error: " + errors);
  }
  // Value::operator[] on a non-object (other than null) and asBool on a text both throw.
  const bool permissive = root["permissive"].asBool();
  // This release store pairs with the acquire load in ReadFlag. It is reached only after parsing
  // and reading the boolean both succeeded.
  flag->store(permissive, std::memory_order_release);
}
