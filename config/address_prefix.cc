/*
 * Parses one list entry into an AddressPrefix and tests a parsed BrowserAddress against it.
 * ParseAddressPrefix chooses the kind from the entry's shape and fills host, port and both path
 * forms through the browser_address helpers. The shapes are a scheme with "//", a web scheme
 * without it, "blob:", another scheme, or a bare host with an optional leading dot. AdmitsOrigin
 * and AdmitsPath compare those fields with an address parsed by the same helpers, so both sides
 * share one normalisation.
 */
#include "config/address_prefix.h"

namespace {

std::string LowerCopy(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A host name of letters, digits, "-" and "_" in labels that are not empty. Hosts with other
// characters exist, but in a prefix they are a mistake ("*.exam.example") that should be reported.
bool IsHostName(std::string_view host) {
  if (host.empty() || host.starts_with('.') || host.ends_with('.') ||
      host.find("..") != std::string_view::npos) {
    return false;
  }
  for (char c : host) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.')) {
      return false;
    }
  }
  return true;
}

bool IsStrictSubdomain(std::string_view host, std::string_view parent) {
  // A dot must come before the parent: "a.exam.example" is under "exam.example", but
  // "aexam.example" and "exam.example" itself are not.
  return host.size() > parent.size() + 1 && host.ends_with(parent) &&
         host[host.size() - parent.size() - 1] == '.';
}

bool PortAdmits(int prefix_port, const BrowserAddress& address) {
  // -1 means no port was given and admits only the scheme's default port: "exam.example" admits
  // https on 443 but not on 8443.
  return prefix_port == -1 ? address.default_port : prefix_port == address.port;
}

}  // namespace

bool AddressPrefix::AdmitsOrigin(const BrowserAddress& address) const {
  switch (kind) {
    case Kind::kOrigin:
      return address.has_authority && address.scheme == scheme && address.host == host &&
             address.port == port;
    case Kind::kHostAndSubdomains:
      return address.has_authority && IsWebScheme(address.scheme) && PortAdmits(port, address) &&
             (address.host == host ||
              (!ip_host && !address.ip_host && IsStrictSubdomain(address.host, host)));
    case Kind::kSubdomains:
      return address.has_authority && IsWebScheme(address.scheme) && PortAdmits(port, address) &&
             !address.ip_host && IsStrictSubdomain(address.host, host);
    case Kind::kScheme:
      return !address.has_authority && address.scheme == scheme;
    case Kind::kBlob:
      // A "blob:" entry never admits anything by itself; the list handles blobs by checking the
      // origin inside them.
      return false;
  }
  return false;
}

bool AddressPrefix::AdmitsPath(const BrowserAddress& address) const {
  // Both forms must agree. An address path "/app%2f..%2fsecret" starts with "/app" as sent but
  // decodes to "/secret", so the prefix "/app" refuses it.
  return address.as_sent.starts_with(as_sent) && address.as_decoded.starts_with(as_decoded);
}

std::optional<AddressPrefix> ParseAddressPrefix(std::string_view entry) {
  if (entry.empty() || browser_address::HasSpaceOrControl(entry)) return std::nullopt;
  // The fragment is cut before parsing, because it is not part of what the server receives.
  entry = entry.substr(0, entry.find('#'));
  AddressPrefix prefix;
  BrowserAddress parts;

  if (const size_t scheme_length = browser_address::SchemeLength(entry); scheme_length > 0) {
    prefix.scheme = LowerCopy(entry.substr(0, scheme_length));
    const std::string_view rest = entry.substr(scheme_length + 1);
    if (rest.starts_with("//")) {
      if (!browser_address::ParseAuthorityAndPath(rest.substr(2), /*allow_user_info=*/true, parts)) {
        return std::nullopt;
      }
      if (!parts.ip_host && !IsHostName(parts.host)) return std::nullopt;
      prefix.kind = AddressPrefix::Kind::kOrigin;
      // A missing port becomes the scheme's default here, or -1 for a scheme that has no default.
      prefix.port = parts.port == -1 ? browser_address::DefaultPort(prefix.scheme) : parts.port;
    } else if (browser_address::IsSpecialScheme(prefix.scheme)) {
      return std::nullopt;  // "https:", "https:/exam.example"
    } else if (prefix.scheme == "blob") {
      if (!rest.empty()) return std::nullopt;
      prefix.kind = AddressPrefix::Kind::kBlob;
      return prefix;
    } else {
      prefix.kind = AddressPrefix::Kind::kScheme;
      // Scheme-only prefixes compare their whole rest as one lower-cased text: "about:blank" keeps
      // "blank".
      prefix.as_sent = LowerCopy(rest);
      prefix.as_decoded = prefix.as_sent;
      return prefix;
    }
  } else {
    const bool leading_dot = entry.starts_with('.');
    // One leading dot selects subdomains only; a second dot ("..h") is refused just below.
    if (leading_dot) entry.remove_prefix(1);
    if (entry.starts_with('.') ||
        !browser_address::ParseAuthorityAndPath(entry, /*allow_user_info=*/false, parts)) {
      return std::nullopt;
    }
    if (parts.ip_host) {
      if (leading_dot) return std::nullopt;
    } else if (!IsHostName(parts.host) ||
               (!leading_dot && parts.host.find('.') == std::string::npos)) {
      return std::nullopt;  // "exam", "exam/app", "exam.example."
    }
    prefix.kind = leading_dot ? AddressPrefix::Kind::kSubdomains
                              : AddressPrefix::Kind::kHostAndSubdomains;
    prefix.port = parts.port;
  }
  prefix.host = std::move(parts.host);
  prefix.ip_host = parts.ip_host;
  prefix.as_sent = std::move(parts.as_sent);
  prefix.as_decoded = std::move(parts.as_decoded);
  return prefix;
}
