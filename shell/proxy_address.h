// Checks of the proxy and service addresses that the configuration gives for the engine's proxy
// switches. Only plain hosts reach the engine: letters, digits, dots and hyphens, or a bracketed
// IPv6 literal, with an optional port from 1 to 65535; the proxy address may carry user
// information, the service addresses may not.
#pragma once

#include <optional>
#include <string>

namespace client {

// The text without spaces, tabs, carriage returns and line feeds at either end.
std::string TrimProxyText(const std::string& text);

// True when the text (trimmed) is a proxy address: a host with an optional scheme, user information
// and port, and at most the path "/"; no query or fragment, and no blank, quote, control character
// or ";" anywhere (each could make the switch value say more than one proxy).
bool IsValidProxyAddress(const std::string& text);

// The lower-cased host of an address (with or without scheme), or nothing when the address has
// no acceptable host.
std::optional<std::string> ExtractHost(const std::string& text);

}  // namespace client
