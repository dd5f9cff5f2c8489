/*
 * Parses address text into a BrowserAddress the way the browser reads it, so prefix checks see the
 * same scheme, host, port and path as the request. ParseBrowserAddress finds the scheme and hands
 * the text after "//" to ParseAuthorityAndPath. That function canonicalises the host in
 * CanonicalHost, reads the port and builds two path forms with ResolvePath and AppendNormalized:
 * the path as sent, and the path with escaped slashes and backslashes also splitting segments.
 * Addresses without authority keep their lower-cased rest as both forms. Text that the browser
 * would rewrite or refuse yields no address.
 */
#include "config/browser_address.h"

#include <boost/url/ipv6_address.hpp>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Only called after IsHex, so Lower maps 'A' to 'F' onto 'a' to 'f' before the subtraction.
int HexValue(char c) { return IsDigit(c) ? c - '0' : Lower(c) - 'a' + 10; }
bool IsUnreserved(char c) {
  return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

std::string LowerCopy(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = Lower(c);
  return lower;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view lower_b) {
  if (a.size() != lower_b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != lower_b[i]) return false;
  }
  return true;
}

bool IsSingleDot(std::string_view segment) {
  // An escaped dot counts as a dot segment: "%2E" is read like ".".
  return segment == "." || EqualsIgnoreCase(segment, "%2e");
}

bool IsDoubleDot(std::string_view segment) {
  return segment == ".." || EqualsIgnoreCase(segment, ".%2e") ||
         EqualsIgnoreCase(segment, "%2e.") || EqualsIgnoreCase(segment, "%2e%2e");
}

// Lower case; escapes of unreserved characters decoded, other escapes in lower case, incomplete
// ones kept; bytes beyond ASCII escaped, as the browser sends them.
void AppendNormalized(std::string& out, std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Two hex digits must follow the "%": an incomplete escape such as a trailing "%4" is kept as
    // typed.
    if (c == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
      const char decoded = static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      // Example: "%41" becomes "a", while "%2F" stays escaped as "%2f" because "/" is not
      // unreserved.
      if (IsUnreserved(decoded)) {
        out += Lower(decoded);
      } else {
        out += '%';
        out += Lower(text[i + 1]);
        out += Lower(text[i + 2]);
      }
      i += 2;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      out += '%';
      out += kHexDigits[static_cast<unsigned char>(c) >> 4];
      out += kHexDigits[static_cast<unsigned char>(c) & 0xf];
    } else {
      out += Lower(c);
    }
  }
}

// Where the segment starting at `pos` ends, and how long the separator there is (0 at the end).
struct SegmentEnd {
  size_t end;
  size_t separator;
};

SegmentEnd FindSegmentEnd(std::string_view path, size_t pos, bool encoded_separators) {
  for (size_t i = pos; i < path.size(); ++i) {
    // A plain "/" always separates segments; the escapes "%2f" and "%5c" separate them only in the
    // decoded form, whose text is already lower case.
    if (path[i] == '/') return {i, 1};
    if (encoded_separators && path[i] == '%' && i + 2 < path.size() &&
        (path.compare(i, 3, "%2f") == 0 || path.compare(i, 3, "%5c") == 0)) {
      return {i, 3};
    }
  }
  return {path.size(), 0};
}

// Resolves the dot segments of `path` ("" or starting with "/") as the browser does: "." is
// dropped, ".." drops the segment before it, and either as the last segment leaves a trailing
// "/". With `as_decoded`, "%2f" and "%5c" separate segments too, and `path` is already
// normalised; otherwise each kept segment is normalised.
std::string ResolvePath(std::string_view path, bool as_decoded) {
  std::string out;
  out.reserve(path.size() + 1);
  // An empty path resolves to "/", the same as an explicit root.
  if (path.empty()) return "/";
  // Position 1 skips the path's leading "/".
  size_t pos = 1;
  while (true) {
    const SegmentEnd end = FindSegmentEnd(path, pos, as_decoded);
    const std::string_view segment = path.substr(pos, end.end - pos);
    const bool last = end.separator == 0;
    if (as_decoded ? segment == ".." : IsDoubleDot(segment)) {
      const size_t slash = out.rfind('/');
      // Example: "/a/b/../c" gives "/a/c", and "/a/.." gives "/" because a trailing ".." leaves a
      // slash.
      out.resize(slash == std::string::npos ? 0 : slash);
      if (last) out += '/';
    } else if (as_decoded ? segment == "." : IsSingleDot(segment)) {
      if (last) out += '/';
    } else {
      out += '/';
      if (as_decoded) {
        out += segment;
      } else {
        AppendNormalized(out, segment);
      }
    }
    if (last) break;
    pos = end.end + end.separator;
  }
  if (out.empty()) out = "/";
  return out;
}

bool IsNumericLabel(std::string_view label) {
  if (label.empty()) return false;
  // Hex labels such as "0x7f" count as numbers, as they do for the browser in IPv4 hosts.
  if (label.size() >= 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X')) {
    for (size_t i = 2; i < label.size(); ++i) {
      if (!IsHex(label[i])) return false;
    }
    return true;
  }
  for (char c : label) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

bool IsDottedQuad(std::string_view host) {
  int parts = 0;
  size_t pos = 0;
  while (true) {
    const size_t dot = host.find('.', pos);
    const std::string_view part = host.substr(pos, dot == std::string_view::npos ? dot : dot - pos);
    // A leading zero is refused: the browser reads "010" as octal and would rewrite it.
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
    int value = 0;
    for (char c : part) {
      if (!IsDigit(c)) return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    pos = dot + 1;
  }
  return parts == 4;
}

// The host in lower case, or false for one that the browser would rewrite or refuse (escapes,
// characters outside ASCII or forbidden in hosts, numeric forms other than a dotted quad, IPv6
// addresses that do not parse) or that cannot be resolved.
bool CanonicalHost(std::string_view text, BrowserAddress& out) {
  // No name longer than the resolver's 255 bytes can be loaded; refusing such names also keeps
  // the per-label lookups of a check short.
  if (text.empty() || text.size() > 255) return false;
  if (text.front() == '[') {
    // At least one character must stand between "[" and "]".
    if (text.size() < 3 || text.back() != ']') return false;
    auto address = boost::urls::parse_ipv6_address(text.substr(1, text.size() - 2));
    if (!address) return false;
    // The host is stored in the text form to_string gives, so different spellings of one IPv6
    // address compare equal.
    out.host = "[" + address->to_string() + "]";
    out.ip_host = true;
    return true;
  }
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // Spaces, control characters, DEL and non-ASCII bytes are refused.
    if (byte <= 0x20 || byte >= 0x7f) return false;
    switch (c) {
      case '#': case '%': case '/': case ':': case '<': case '>': case '?': case '@': case '[':
      case '\\': case ']': case '^': case '|':
        return false;
      default:
        break;
    }
  }
  // A host whose last label is a number is an IPv4 address for the browser, which rewrites every
  // other spelling of it ("0x7f.1", "2130706433") as a dotted quad.
  std::string_view labels = text;
  // One trailing dot is ignored when the last label is found, so "1.2.3.4." counts as numeric;
  // IsDottedQuad then sees an empty fifth part and refuses it.
  if (labels.size() > 1 && labels.back() == '.') labels.remove_suffix(1);
  const size_t last_dot = labels.rfind('.');
  const std::string_view last =
      last_dot == std::string_view::npos ? labels : labels.substr(last_dot + 1);
  out.ip_host = IsNumericLabel(last);
  // Example: "2130706433" and "0x7f.1" are refused, while "exam.example" has a non-numeric last
  // label and passes.
  if (out.ip_host && !IsDottedQuad(text)) return false;
  out.host = LowerCopy(text);
  return true;
}

bool ParsePort(std::string_view text, int& port) {
  port = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    // The limit is checked after each digit, so a long run of digits stops before the int
    // overflows. An empty text parses as 0, but the caller skips empty ports.
    port = port * 10 + (c - '0');
    if (port > 65535) return false;
  }
  return true;
}

}  // namespace

bool IsWebScheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss";
}

bool IsSecureWebAddress(std::string_view text) {
  const size_t length = browser_address::SchemeLength(text);
  // "//" must follow the colon, so "https:exam.example" does not count as secure here.
  if (length == 0 || text.substr(length + 1, 2) != "//") return false;
  const std::string_view scheme = text.substr(0, length);
  return EqualsIgnoreCase(scheme, "https") || EqualsIgnoreCase(scheme, "wss");
}

std::optional<BrowserAddress> ParseBrowserAddress(std::string_view text) {
  if (text.empty() || browser_address::HasSpaceOrControl(text)) return std::nullopt;
  // As for prefixes, the fragment is cut before anything is read.
  text = text.substr(0, text.find('#'));
  const size_t scheme_length = browser_address::SchemeLength(text);
  if (scheme_length == 0) return std::nullopt;
  BrowserAddress address;
  address.scheme = LowerCopy(text.substr(0, scheme_length));
  const std::string_view rest = text.substr(scheme_length + 1);
  if (rest.starts_with("//")) {
    address.has_authority = true;
    if (!browser_address::ParseAuthorityAndPath(rest.substr(2), /*allow_user_info=*/true, address)) {
      return std::nullopt;
    }
    const int default_port = browser_address::DefaultPort(address.scheme);
    if (address.port == -1) address.port = default_port;
    address.default_port = address.port == default_port;
    return address;
  }
  // Web, ftp and file schemes written without "//" are refused.
  if (browser_address::IsSpecialScheme(address.scheme)) return std::nullopt;
  address.as_sent = LowerCopy(rest);
  address.as_decoded = address.as_sent;
  return address;
}

namespace browser_address {

size_t SchemeLength(std::string_view text) {
  if (text.empty() || !IsAlpha(text[0])) return 0;
  size_t colon = 1;
  while (colon < text.size() && (IsAlpha(text[colon]) || IsDigit(text[colon]) ||
                                 text[colon] == '+' || text[colon] == '-' || text[colon] == '.')) {
    ++colon;
  }
  // A scheme is a letter followed by letters, digits, "+", "-" or ".", and it must end at a ":".
  if (colon == text.size() || text[colon] != ':') return 0;
  size_t digits_end = colon + 1;
  while (digits_end < text.size() && IsDigit(text[digits_end])) ++digits_end;
  // Digits after the colon that run to the end of the text, or to "/", "?" or "#", make the text a
  // host and port, so "exam.example:8080" has no scheme.
  if (digits_end > colon + 1 &&
      (digits_end == text.size() || text[digits_end] == '/' || text[digits_end] == '?' ||
       text[digits_end] == '#')) {
    return 0;  // "host:8080/..."
  }
  return colon;
}

bool ParseAuthorityAndPath(std::string_view text, bool allow_user_info, BrowserAddress& out) {
  // The browser ends an authority at a backslash as at "/"; a splitter that does not would see
  // another host in "https://evil.example\@exam.example/".
  const std::string_view before_query = text.substr(0, text.find('?'));
  // Only the part before "?" is searched, so a backslash inside the query is allowed.
  if (before_query.find('\\') != std::string_view::npos) return false;

  const size_t authority_end = text.find_first_of("/?");
  std::string_view authority = text.substr(0, authority_end);
  const std::string_view rest =
      authority_end == std::string_view::npos ? std::string_view() : text.substr(authority_end);
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    // Prefixes may not carry user info; addresses may, and it is dropped.
    if (!allow_user_info) return false;
    authority.remove_prefix(at + 1);
  }

  std::string_view host = authority;
  std::string_view port;
  bool has_port = false;
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    // An unclosed "[" is no host.
    if (close == std::string_view::npos) return false;
    host = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      // After "]" only a port may follow: "[::1]x" is refused.
      if (after[0] != ':') return false;
      port = after.substr(1);
      has_port = true;
    }
  } else if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    has_port = true;
  }
  if (!CanonicalHost(host, out)) return false;
  out.port = -1;
  // An empty port ("h:") counts as none and leaves -1, which the caller turns into the default.
  if (has_port && !port.empty() && !ParsePort(port, out.port)) return false;

  const size_t query = rest.find('?');
  out.as_sent = ResolvePath(rest.substr(0, query), /*as_decoded=*/false);
  // The decoded form is computed only when the path as sent still holds an escaped "/" or "\";
  // otherwise both forms are the same.
  const bool encoded_separator = out.as_sent.find("%2f") != std::string::npos ||
                                 out.as_sent.find("%5c") != std::string::npos;
  out.as_decoded = encoded_separator ? ResolvePath(out.as_sent, /*as_decoded=*/true) : out.as_sent;
  if (query != std::string_view::npos) {
    const size_t query_start = out.as_sent.size();
    out.as_sent += '?';
    AppendNormalized(out.as_sent, rest.substr(query + 1));
    // Both forms end with the same normalised query, appended to the decoded path unchanged.
    out.as_decoded.append(out.as_sent, query_start, std::string::npos);
  }
  return true;
}

bool IsSpecialScheme(std::string_view scheme) {
  // Special schemes must be written with "//"; other schemes may be opaque, like "data:".
  return IsWebScheme(scheme) || scheme == "ftp" || scheme == "file";
}

bool HasSpaceOrControl(std::string_view text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // The test works on raw bytes; 0x20 covers the space.
    if (byte <= 0x20 || byte == 0x7f) return true;
  }
  return false;
}

int DefaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  // Other schemes get -1, so an address of such a scheme without a port counts as being on its
  // default port, since -1 equals -1.
  return -1;
}

}  // namespace browser_address
