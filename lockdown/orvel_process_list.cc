/*
 * Turns the text of the "processList" message into four string lists with jsoncpp. The text is
 * parsed into a tree, and the "always" and "standardMode" sections of "blocked" are read into
 * ProcessLists. A parse error throws std::runtime_error. Missing sections, or sections of the
 * wrong type, give empty lists instead of errors.
 */
#include "lockdown/orvel_process_list.h"

#include <json/reader.h>

#include <memory>
#include <sstream>
#include <stdexcept>

namespace {

// A JSON null element becomes an empty string through asString, which later matches only an empty
// executable name and is skipped for descriptions.
void AppendTexts(const Json::Value& array, std::vector<std::string>& out) {
  if (!array.isArray()) return;
  for (const Json::Value& element : array) out.push_back(element.asString());
}

}  // namespace

Json::Value ParseProcessListJson(const std::string& json_text) {
  Json::CharReaderBuilder builder;
  // Comments are not kept on the parsed values.
  builder["collectComments"] = false;
  std::istringstream stream(json_text);
  Json::Value root;
  std::string errors;
  if (!Json::parseFromStream(builder, stream, &root, &errors)) {
    throw std::runtime_error("JSON parse error: " + errors);
  }
  return root;
}

void ReadProcessListSection(const Json::Value& blocked, const char* section,
                            std::vector<std::string>& names,
                            std::vector<std::string>& descriptions) {
  // The lists are cleared first so that a missing section leaves them empty rather than holding
  // earlier contents.
  names.clear();
  descriptions.clear();
  const Json::Value& lists = blocked[section];
  if (!lists.isObject()) return;
  AppendTexts(lists["names"], names);
  AppendTexts(lists["descriptions"], descriptions);
}

ProcessLists ReadProcessLists(const std::string& json_text) {
  ProcessLists lists;
  // Returns before parsing, so an empty text gives empty lists and no parse error.
  if (json_text.empty()) return lists;
  const Json::Value root = ParseProcessListJson(json_text);
  const Json::Value& blocked = root["blocked"];
  if (blocked.isObject()) {
    ReadProcessListSection(blocked, "always", lists.always_names, lists.always_descriptions);
    ReadProcessListSection(blocked, "standardMode", lists.standard_mode_names,
                           lists.standard_mode_descriptions);
  }
  return lists;
}
