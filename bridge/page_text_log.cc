/*
 * Both log forms parse the text once as JSON. The configuration form writes the redacted document
 * and the payload form writes the text verbatim. When parsing fails, either one writes only the
 * byte count.
 */
#include "bridge/page_text_log.h"

#include <json/value.h>

#include "config/json_text_parse.h"
#include "config/log_redaction.h"

namespace client {

namespace {

bool IsJson(const std::string& text, Json::Value* root) {
  std::string errors;
  return ParseJsonText(text, root, &errors);
}

std::string NotJson(const std::string& text) {
  // A 12-byte text gives "(12 bytes that are not JSON)".
  return "(" + std::to_string(text.size()) + " bytes that are not JSON)";
}

}  // namespace

std::string ConfigTextForLog(const std::string& text) {
  Json::Value root;
  return IsJson(text, &root) ? RedactJsonDocument(root) : NotJson(text);
}

std::string PayloadForLog(const std::string& text) {
  Json::Value root;
  return IsJson(text, &root) ? text : NotJson(text);
}

}  // namespace client
