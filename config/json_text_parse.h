// Parsing JSON texts that come from outside (the configuration file, the page): every failure of
// the reader, its own exceptions included, becomes a false result with an error text.
#pragma once

#include <string>
#include <string_view>

#include <json/reader.h>
#include <json/value.h>

// Parses `text` with a reader made by `builder`. False with `errors` set when the text is not JSON,
// also when the reader throws (jsoncpp throws Json::Exception, for example "Exceeded stackLimit in
// readValue()." for arrays nested deeper than its stack limit); `root` is then unspecified.
bool ParseJsonText(const Json::CharReaderBuilder& builder, std::string_view text, Json::Value* root,
                   std::string* errors);

// The same with the reader's default settings.
bool ParseJsonText(std::string_view text, Json::Value* root, std::string* errors);
