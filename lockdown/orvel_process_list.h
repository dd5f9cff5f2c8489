// The page's "processList" message: which executables must not run, in the sections "always" and
// "standardMode", each with "names" and "descriptions".
#pragma once

#include <json/value.h>

#include <string>
#include <vector>

struct ProcessLists {
  std::vector<std::string> always_names;
  std::vector<std::string> always_descriptions;
  std::vector<std::string> standard_mode_names;
  std::vector<std::string> standard_mode_descriptions;
};

// Parses the text (comments are not collected). Throws std::runtime_error "JSON parse error: "
// and the reader's errors when it is not valid JSON.
Json::Value ParseProcessListJson(const std::string& json_text);

// Replaces `names` and `descriptions` with the elements of the section's "names" and
// "descriptions" arrays, each turned into text by jsoncpp (numbers and booleans become their
// text). A section or member of another type contributes nothing; an element that cannot become
// text throws Json::LogicError.
void ReadProcessListSection(const Json::Value& blocked, const char* section,
                            std::vector<std::string>& names,
                            std::vector<std::string>& descriptions);

// The four lists of a message; an empty text gives four empty lists. Throws as the two above, and
// Json::LogicError when the root is neither an object nor null.
ProcessLists ReadProcessLists(const std::string& json_text);
