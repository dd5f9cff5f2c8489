// Text helpers that every folder may use, the configuration store included.
#pragma once

#include <string>

namespace client {

// A copy with the ASCII letters A to Z turned into a to z; every other byte is unchanged.
std::string ToLower(const std::string& text);

// A copy safe inside a single- or double-quoted script string: backslash, double quote, single
// quote, line feed, carriage return and tab become \x5c, \x22, \x27, \x0a, \x0d and \x09.
std::string EscapeForJs(const std::string& text);

// The wide text up to its first NUL in the system's ANSI code page (characters the code page lacks
// become its default character). At most one byte per wide character: a longer ANSI form is cut.
std::string WideToNarrow(const std::wstring& text);

// A copy with every occurrence of `search` replaced, searching on after each inserted
// replacement (so a replacement containing `search` is not replaced again). An empty `search`
// leaves the text unchanged.
std::string ReplaceAll(const std::string& text, const std::string& search,
                       const std::string& replacement);

}  // namespace client
