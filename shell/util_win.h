// Small helpers shared by the shell, the lockdown monitors and the page bridge.
#pragma once

#include <string>

namespace client {

// A copy with the ASCII letters A to Z turned into a to z; every other byte is unchanged.
std::string ToLower(const std::string& text);

// A copy safe inside a single- or double-quoted script string: backslash, double quote, single
// quote, line feed, carriage return and tab become \x5c, \x22, \x27, \x0a, \x0d and \x09.
std::string EscapeForJs(const std::string& text);

}  // namespace client
