// An address as the browser sends it, cut into the parts that the address lists compare.
//
// The browser hands over addresses in its canonical form, which is looser than RFC 3986: it keeps
// incomplete escapes ("/foo%2"), and characters such as "|", "^", "[" or "{" in paths and queries.
// Those pass. What the browser would still rewrite before sending is refused instead of guessed
// at: white space and control characters, a backslash before the query, a host with escapes,
// non-ASCII letters or a numeric form other than a dotted quad, and a web scheme without "//".
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct BrowserAddress {
  std::string scheme;  // lower case
  bool has_authority = false;
  std::string host;    // lower case; an IPv6 address in brackets, in its shortest form
  bool ip_host = false;
  int port = -1;       // the port in use: the one given, else the scheme's default, else -1
  bool default_port = true;  // no port given, or the scheme's default given
  // The path and "?query", as sent: lower case, escapes of unreserved characters decoded, dot
  // segments (".", "%2e", "..", ".%2e", ...) resolved as the browser resolves them, "/" for an empty
  // path. Without an authority: everything after "scheme:" in lower case.
  std::string as_sent;
  // The path as a server that decodes "%2F" and "%5C" reads it: both are separators there, and the
  // dot segments that this uncovers are resolved. Equal to `as_sent` without an authority.
  std::string as_decoded;
};

// Nothing for text that is not an address, or that the browser would rewrite (see above).
std::optional<BrowserAddress> ParseBrowserAddress(std::string_view text);

// http, https, ws and wss (lower case).
bool IsWebScheme(std::string_view scheme);

// True for an https or wss address (any case), the only ones that may carry credentials.
bool IsSecureWebAddress(std::string_view text);

// The parts shared with the parsing of address prefixes.
namespace browser_address {

// The length of the scheme at the start of `text` (before its ":"), or 0 when there is none.
// "host:8080" and "host:8080/path" name a port, not a scheme.
size_t SchemeLength(std::string_view text);

// Reads "host[:port]" and the rest after an authority's start ("//" already taken off) into
// `out`: host, ip_host, the port given (-1 when none) in `port`, and both path forms. User
// information is skipped when `allow_user_info`, else refused. False when something is refused.
bool ParseAuthorityAndPath(std::string_view text, bool allow_user_info, BrowserAddress& out);

// Schemes whose addresses always have an authority (the web schemes, ftp and file): the browser
// reads "https:x" as "https://x/".
bool IsSpecialScheme(std::string_view scheme);

// True when the text holds white space or a control character, which the browser strips, removes
// or escapes.
bool HasSpaceOrControl(std::string_view text);

// The port a scheme uses when none is given, or -1.
int DefaultPort(std::string_view scheme);

}  // namespace browser_address
