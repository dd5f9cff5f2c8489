#include "shell/proxy_address.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include "shell/util_win.h"

namespace client {

namespace {

constexpr char kWhitespace[] = " \t\r\n";

bool IsHostNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}

bool IsPlainHostName(const std::string& host) {
  if (host.empty())
    return false;
  for (char c : host) {
    if (!IsHostNameChar(c))
      return false;
  }
  return true;
}

// A port is either absent or a decimal number from 1 to 65535.
bool IsAcceptablePort(const boost::urls::url_view& url) {
  if (!url.has_port())
    return true;
  const auto port = url.port();
  if (port.empty() || port.size() > 5)
    return false;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

// True when nothing in the text could end the engine's switch value or start another rule in it:
// no blank, quote or control character, and no ";" (the engine's separator between proxy rules).
bool IsSingleSwitchValue(const std::string& text) {
  for (unsigned char c : text) {
    if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == ';')
      return false;
  }
  return true;
}

// The host as the engine gets it, when the authority is acceptable: `decoded` selects the
// percent-decoded form (service addresses) or the form as written (proxy addresses). User
// information is allowed only where it reaches the engine as written (`with_userinfo`).
std::optional<std::string> AcceptableHost(const boost::urls::url_view& url,
                                          bool decoded,
                                          bool with_userinfo) {
  if (!url.has_authority() || (url.has_userinfo() && !with_userinfo) || !IsAcceptablePort(url))
    return std::nullopt;
  switch (url.host_type()) {
    case boost::urls::host_type::ipv6:
      return std::string(url.encoded_host());
    case boost::urls::host_type::ipv4:
    case boost::urls::host_type::name: {
      std::string host = decoded ? std::string(url.host()) : std::string(url.encoded_host());
      if (!IsPlainHostName(host))
        return std::nullopt;
      return host;
    }
    default:
      return std::nullopt;
  }
}

// Parses a trimmed address into `storage`, normalising a host without scheme first.
std::optional<boost::urls::url_view> Parse(const std::string& trimmed, std::string& storage) {
  if (trimmed.empty())
    return std::nullopt;
  storage = trimmed;
  if ((trimmed.size() < 3 || trimmed.find("://") == std::string::npos) &&
      !trimmed.starts_with("//")) {
    storage = "//" + trimmed;
  }
  auto parsed = boost::urls::parse_uri_reference(storage);
  if (!parsed)
    return std::nullopt;
  return *parsed;
}

}  // namespace

std::string TrimProxyText(const std::string& text) {
  const auto first = text.find_first_not_of(kWhitespace);
  if (first == std::string::npos)
    return std::string();
  const auto last = text.find_last_not_of(kWhitespace);
  return text.substr(first, last - first + 1);
}

bool IsValidProxyAddress(const std::string& text) {
  const std::string trimmed = TrimProxyText(text);
  if (!IsSingleSwitchValue(trimmed))
    return false;
  std::string storage;
  const auto url = Parse(trimmed, storage);
  if (!url)
    return false;
  const auto path = url->encoded_path();
  if (!(path.empty() || path == "/") || url->has_query() || url->has_fragment())
    return false;
  return AcceptableHost(*url, /*decoded=*/false, /*with_userinfo=*/true).has_value();
}

std::optional<std::string> ExtractHost(const std::string& text) {
  std::string storage;
  const auto url = Parse(TrimProxyText(text), storage);
  if (!url)
    return std::nullopt;
  auto host = AcceptableHost(*url, /*decoded=*/true, /*with_userinfo=*/false);
  if (!host)
    return std::nullopt;
  return ToLower(*host);
}

}  // namespace client
