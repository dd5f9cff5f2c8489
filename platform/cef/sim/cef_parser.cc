/*
 * Parses and canonicalizes URLs, builds them from parts, and encodes Base64 and URI components.
 * CefParseURL cleans raw text with Prepare, parses it with Boost.URL, then rebuilds the spec from
 * the parsed pieces after NormalizeEscapes, lower-casing scheme and host. For the schemes in
 * kWebSchemes it also demands a host, drops the default port and removes dot segments.
 * CefCreateURL assembles a candidate string and runs it back through CefParseURL, so both return
 * the same canonical form of a spec.
 */
#include "platform/cef/cef_parser.h"

#include <boost/url.hpp>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace urls = boost::urls;

namespace {

// Schemes with an authority, a host and "/" as empty path, and their default ports.
struct WebScheme {
  const char* name;
  const char* default_port;
};
// Matched case-sensitively by FindWebScheme, so callers lower-case the scheme first.
constexpr WebScheme kWebSchemes[] = {{"http", "80"},  {"https", "443"}, {"ws", "80"},
                                     {"wss", "443"},  {"ftp", "21"}};

const WebScheme* FindWebScheme(const std::string& scheme) {
  for (const auto& s : kWebSchemes) {
    if (scheme == s.name) return &s;
  }
  return nullptr;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Prepares text as the engine does before parsing: outer blanks and control characters removed,
// tabs and line breaks dropped, backslashes before the query read as slashes in web addresses,
// and bytes an address cannot hold percent-encoded.
std::string Prepare(const std::string& input) {
  size_t begin = 0, end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  std::string text;
  for (size_t i = begin; i < end; ++i) {
    if (input[i] != '\t' && input[i] != '\n' && input[i] != '\r') text += input[i];
  }

  size_t colon = text.find(':');
  bool web = colon != std::string::npos && FindWebScheme(Lower(text.substr(0, colon))) != nullptr;
  static const char kHex[] = "0123456789ABCDEF";
  auto is_hex = [&](size_t i) {
    return i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i]));
  };
  // A lone % is in this set so it is escaped unless a valid escape follows: %41 stays, %zz becomes
  // %25zz.
  constexpr std::string_view kUnsafe = "\"<>\\^`{|}%";
  std::string out;
  bool before_query = true;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The flag clears at the first ? or # before that character is handled, so later backslashes
    // are escaped as %5C instead of turned into slashes.
    if (c == '?' || c == '#') before_query = false;
    if (c == '\\' && web && before_query) {
      out += '/';
    } else if (c == '%' && is_hex(i + 1) && is_hex(i + 2)) {
      out += '%';
    } else if (c <= 0x20 || c >= 0x7f || kUnsafe.find(static_cast<char>(c)) != kUnsafe.npos) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c == '#' && !before_query && out.find('#') != std::string::npos) {
      out += "%23";  // a second "#" belongs to the fragment
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Percent-encoding made canonical: escapes of unreserved characters decoded, hex digits upper case.
std::string NormalizeEscapes(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  auto hex = [](char c) {
    // Handles both hex cases by lower-casing letters before subtracting 'a'.
    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only complete %XX triples are touched; a % near the end or followed by non-hex passes
    // through, while %7e becomes ~ and %2f becomes %2F.
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      unsigned char c = static_cast<unsigned char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Removes "." and ".." segments of an absolute path.
std::string RemoveDotSegments(const std::string& path) {
  std::vector<std::string> segments;
  // pos starts at 1 to skip the leading slash; each pass takes the text up to the next slash as
  // one segment, empty segments from // included.
  size_t pos = 1;
  bool trailing_slash = false;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string segment = path.substr(pos, next - pos);
    // trailing_slash records whether the last segment was a dot segment, so /a/b/.. gives /a/
    // rather than /a.
    trailing_slash = false;
    if (segment == "." || segment == "%2E") {
      trailing_slash = true;
    } else if (segment == ".." || segment == ".%2E" || segment == "%2E." || segment == "%2E%2E") {
      // A .. above the root is dropped: /../a gives /a, and /a/./b/../c gives /a/c.
      if (!segments.empty()) segments.pop_back();
      trailing_slash = true;
    } else {
      segments.push_back(segment);
    }
    pos = next + 1;
  }
  std::string out;
  for (const auto& segment : segments) out += "/" + segment;
  // An empty result, as from /. or /.., becomes /.
  if (trailing_slash || out.empty()) out += "/";
  return out;
}

}  // namespace

bool CefParseURL(const CefString& url, CefURLParts& parts) {
  // parts is reset first, so on any false return it holds only empty fields.
  parts = CefURLParts();
  std::string text = Prepare(url.ToString());
  if (text.empty()) return false;
  // parse_uri accepts only absolute URIs with a scheme, so a relative reference such as /a fails
  // here.
  auto parsed = urls::parse_uri(text);
  if (!parsed) return false;
  urls::url u(*parsed);
  u.normalize_scheme();
  u.normalize_authority();

  const std::string scheme = Lower(std::string(u.scheme()));
  const WebScheme* web = FindWebScheme(scheme);
  std::string path = NormalizeEscapes(u.encoded_path());
  std::string port = u.has_port() ? std::string(u.port()) : std::string();
  if (web) {
    if (!u.has_authority() || u.encoded_host().empty()) return false;
    if (port == web->default_port) port.clear();
    path = RemoveDotSegments(path.empty() ? "/" : path);
  }

  std::string host = std::string(u.encoded_host());
  // For IPv6 and future addresses the host is rebuilt from the bare address inside brackets, so
  // spec and origin keep them.
  if (u.host_type() == urls::host_type::ipv6 || u.host_type() == urls::host_type::ipvfuture) {
    host = "[" + std::string(u.encoded_host_address()) + "]";
  }
  // The host is lower-cased after escape normalization; user and password keep their case.
  host = Lower(NormalizeEscapes(host));
  const std::string user = NormalizeEscapes(u.encoded_user());
  const std::string password = NormalizeEscapes(u.encoded_password());
  const std::string query = NormalizeEscapes(u.encoded_query());
  const std::string fragment = NormalizeEscapes(u.encoded_fragment());

  std::string spec = scheme + ":";
  if (u.has_authority()) {
    spec += "//";
    if (u.has_userinfo() && (!user.empty() || !password.empty())) {
      spec += user;
      if (!password.empty()) spec += ":" + password;
      spec += "@";
    }
    spec += host;
    if (!port.empty()) spec += ":" + port;
  }
  spec += path;
  if (u.has_query()) spec += "?" + query;
  if (u.has_fragment()) spec += "#" + fragment;

  parts.spec = spec;
  parts.scheme = scheme;
  parts.username = user;
  parts.password = password;
  parts.host = host;
  parts.port = port;
  if (u.has_authority() && !host.empty()) {
    parts.origin = scheme + "://" + host + (port.empty() ? "" : ":" + port) + "/";
  }
  parts.path = path;
  parts.query = query;
  parts.fragment = fragment;
  return true;
}

bool CefCreateURL(const CefURLParts& parts, CefString& url) {
  std::string text;
  // A non-empty spec wins and the other fields are ignored.
  if (!parts.spec.empty()) {
    text = parts.spec.ToString();
  } else {
    if (parts.scheme.empty()) return false;
    text = parts.scheme.ToString() + ":";
    if (!parts.host.empty()) {
      text += "//";
      if (!parts.username.empty()) {
        text += parts.username.ToString();
        if (!parts.password.empty()) text += ":" + parts.password.ToString();
        text += "@";
      }
      text += parts.host.ToString();
      if (!parts.port.empty()) text += ":" + parts.port.ToString();
    }
    text += parts.path.ToString();
    if (!parts.query.empty()) text += "?" + parts.query.ToString();
    if (!parts.fragment.empty()) text += "#" + parts.fragment.ToString();
  }
  CefURLParts check;
  // Reparsing validates the text and yields its canonical spec, so a default port or upper-case
  // host given in parts is normalized; on failure url is left unchanged.
  if (!CefParseURL(text, check)) return false;
  url = check.spec;
  return true;
}

CefString CefBase64Encode(const void* data, size_t data_size) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string out;
  // Null data gives an empty string whatever data_size says, and data_size 0 gives one as well.
  if (!bytes) return out;
  // Four characters per started group of three bytes: 5 bytes reserve 8.
  out.reserve((data_size + 2) / 3 * 4);
  for (size_t i = 0; i < data_size; i += 3) {
    // Up to three bytes are packed into 24 bits, missing ones left zero, and read as four 6-bit
    // indexes; a last group of one byte gives two characters and ==, of two bytes three and =.
    unsigned v = bytes[i] << 16;
    if (i + 1 < data_size) v |= bytes[i + 1] << 8;
    if (i + 2 < data_size) v |= bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < data_size ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < data_size ? kAlphabet[v & 63] : '=';
  }
  return out;
}

CefRefPtr<CefBinaryValue> CefBase64Decode(const CefString& data) {
  const std::string text = data.ToString();
  // Only padded input is accepted: empty text or a length not a multiple of 4 gives null, and any
  // blank or line break fails value_of.
  if (text.empty() || text.size() % 4 != 0) return nullptr;
  auto value_of = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::vector<unsigned char> out;
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      // = is allowed only in the third or fourth place of the last group, and after it only
      // another = may follow, so xx=x is rejected.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
      } else if (pad > 0 || (v[k] = value_of(c)) < 0) {
        return nullptr;
      }
    }
    // One pad drops the last of the three bytes and two pads drop the last two.
    unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<unsigned char>(n >> 16));
    if (pad < 2) out.push_back(static_cast<unsigned char>(n >> 8));
    if (pad < 1) out.push_back(static_cast<unsigned char>(n));
  }
  if (out.empty()) return nullptr;
  return CefBinaryValue::Create(out.data(), out.size());
}

CefString CefURIEncode(const CefString& text, bool use_plus) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text.ToString()) {
    // Letters, digits and -_.!~*'() are kept; every other byte, / and each byte of a multi-byte
    // UTF-8 character included, is escaped, so a b/ gives a+b%2F with use_plus and a%20b%2F
    // without.
    if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) !=
                               std::string_view::npos) {
      out += static_cast<char>(c);
    } else if (c == ' ' && use_plus) {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}
