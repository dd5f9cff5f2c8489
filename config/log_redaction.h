// Keeps secrets out of log lines: configuration values and whole configuration texts are passed
// through these helpers before they are logged. Stored values are never changed.
#pragma once

#include <string>
#include <string_view>

// True for "secret" and other keys whose values are credentials (password, token, ...), in any case.
bool IsSecretConfigKey(std::string_view key);

// The value as it may appear in a log line: masked when the key is secret-like and the value is not
// empty, else unchanged.
std::string RedactConfigValue(std::string_view key, std::string_view value);

// A configuration text (JSON, possibly malformed) with the value of every secret-like member masked,
// at any depth. Everything else is kept byte for byte.
std::string RedactConfigText(std::string_view text);

// What a masked value is replaced with.
inline constexpr std::string_view kRedactedValue = "********";
