/*
 * Derives an address's origin and decides whether its host is one of the service's own. Both entry
 * points parse through CefParseURL. Only GetOrigin falls back to plain text splitting in
 * SplitOrigin, which it does when the parse fails or yields no scheme or host.
 */
#include "common/url_origin.h"

#include <cctype>
#include <string_view>

#include "platform/cef/cef_parser.h"

namespace client {

namespace {

// The textual fallback of GetOrigin for text that CEF does not parse into scheme and host.
std::string SplitOrigin(const std::string& url) {
  std::string scheme;
  std::string rest = url;
  const size_t separator = url.find("://");
  if (url.size() >= 3 && separator != std::string::npos) {
    scheme = url.substr(0, separator);
    rest = url.substr(separator + 3);
  }
  const size_t end = rest.find_first_of("/?");
  if (end != std::string::npos) rest.resize(end);
  return scheme.empty() ? rest : scheme + "://" + rest;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string GetOrigin(const std::string& url) {
  CefURLParts parts;
  if (CefParseURL(url, parts)) {
    const std::string scheme = CefString(parts.scheme).ToString();
    const std::string host = CefString(parts.host).ToString();
    if (!scheme.empty() && !host.empty()) {
      std::string origin = scheme + "://" + host;
      const std::string port = CefString(parts.port).ToString();
      if (!port.empty()) origin += ":" + port;
      return origin;
    }
  }
  return SplitOrigin(url);
}

bool IsTrustedHost(const std::string& url) {
  CefURLParts parts;
  if (!CefParseURL(url, parts)) return false;
  std::string host = CefString(parts.host).ToString();
  if (host.empty()) return false;
  // The host is lower-cased before it is compared, so upper-case spellings of the trusted hosts
  // match too.
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  const std::string domain = kServiceDomain;
  if (host == "www." + domain) return true;

  constexpr std::string_view kCdnPrefix = "cdn-app-";
  const std::string suffix = "." + domain;
  // The length test demands at least one character between "cdn-app-" and "." plus kServiceDomain,
  // so "cdn-app-7." plus the domain passes while "cdn-app-." plus the domain does not.
  return host.size() > kCdnPrefix.size() + suffix.size() && host.starts_with(kCdnPrefix) &&
         EndsWith(host, suffix);
}

}  // namespace client
