// Keeps secrets out of log lines: configuration values and whole configuration texts are passed
// through these helpers before they are logged. Stored values are never changed.
#pragma once

#include <string>
#include <string_view>

#include <json/value.h>

// True for "secret" and other keys whose values are credentials (password, token, ...), in any case.
bool IsSecretConfigKey(std::string_view key);

// An address with the user information of its authority masked ("http://user@proxy:8080/" and
// "user:pw@proxy:8080" keep only "proxy:8080" visible). For the web schemes the authority starts
// after any run of slashes and backslashes, as browsers read it ("https:/user:pw@host" and
// "https:\\user:pw@host" have user information too). Anything else, an e-mail address included,
// is unchanged.
std::string MaskAddressUserInfo(std::string_view value);

// The value as it may appear in a log line: masked when the key is secret-like and the value is not
// empty, else with any address user information masked.
std::string RedactConfigValue(std::string_view key, std::string_view value);

// A parsed configuration document as one line of JSON: every non-empty value of a secret-like
// member masked whole, at any depth, and the user information of addresses in strings masked.
// Comments are not part of the document, so nothing in them can reach the line.
std::string RedactJsonDocument(const Json::Value& document);

// A configuration text for a log line. A text that parses (the reader's default settings) is
// logged as its document (RedactJsonDocument), so what is logged is what the store reads. A text
// that does not parse is kept as far as it goes, with comments blanked, the value of every
// secret-like member masked and the user information of addresses masked.
std::string RedactConfigText(std::string_view text);

// What a masked value is replaced with.
inline constexpr std::string_view kRedactedValue = "********";
