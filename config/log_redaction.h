// Keeps secrets out of log lines: configuration values and whole configuration texts are passed
// through these helpers before they are logged. Stored values are never changed.
#pragma once

#include <string>
#include <string_view>

// True for "secret" and other keys whose values are credentials (password, token, ...), in any case.
bool IsSecretConfigKey(std::string_view key);

// An address with the user information of its authority masked ("http://user@proxy:8080/" and
// "user:pw@proxy:8080" keep only "proxy:8080" visible); anything else, an e-mail address included,
// unchanged.
std::string MaskAddressUserInfo(std::string_view value);

// The value as it may appear in a log line: masked when the key is secret-like and the value is not
// empty, else with any address user information masked.
std::string RedactConfigValue(std::string_view key, std::string_view value);

// A configuration text (JSON, possibly malformed) with the value of every secret-like member masked,
// at any depth, and the user information of addresses in other strings masked. Everything else is
// kept byte for byte.
std::string RedactConfigText(std::string_view text);

// What a masked value is replaced with.
inline constexpr std::string_view kRedactedValue = "********";
