// Text forms of JSON scalars, as the configuration stores them.
#pragma once

#include <string>
#include <vector>

#include <json/value.h>

// null: empty; integers: their decimal digits (64-bit included); real: "%f"; string: itself;
// boolean: "true" or "false". Arrays and objects give the empty string and an ERROR line.
std::string JsonValueToString(const Json::Value& value);

// JsonValueToString of every element of an array; empty for anything else.
std::vector<std::string> JsonArrayToStrings(const Json::Value& value);
