// One entry of an address list, as the testing application writes them:
//
// - "https://exam.example:8443/app/" (scheme and authority): that scheme, host and port, and the
//   addresses whose path starts with the prefix's path;
// - "exam.example", "exam.example/portal" (a host without scheme): http, https, ws and wss on that
//   host and its subdomains, at a label boundary ("www.exam.example", not "evilexam.example");
// - ".items.example/bank" (a host with a leading dot): the same on the subdomains only;
// - "data:", "about:blank" (a scheme without "//" other than a web scheme): addresses of that
//   scheme that start with the rest;
// - "blob:": blob addresses whose inner origin another entry of the list admits.
//
// A prefix without scheme and without a port covers the default port of each scheme; one with a
// port covers that port. Paths (with their query) compare in lower case, in both forms of
// `BrowserAddress`. Anything else, a bare word ("exam"), a path ("/app"), a web scheme without "//"
// ("https:", "https:/exam.example") or an empty text, is not a prefix.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/browser_address.h"

struct AddressPrefix {
  enum class Kind { kOrigin, kHostAndSubdomains, kSubdomains, kScheme, kBlob };

  // True when the prefix admits the address's scheme, host and port; the path is not looked at.
  bool AdmitsOrigin(const BrowserAddress& address) const;
  // True when the prefix's path is a prefix of the address's, in both forms.
  bool AdmitsPath(const BrowserAddress& address) const;
  bool Admits(const BrowserAddress& address) const {
    return AdmitsOrigin(address) && AdmitsPath(address);
  }

  Kind kind = Kind::kOrigin;
  std::string scheme;  // kOrigin and kScheme
  std::string host;    // without the leading dot
  bool ip_host = false;
  int port = -1;       // kOrigin: the port in use; other kinds: the one given, or -1
  std::string as_sent;
  std::string as_decoded;
};

// Nothing for an entry that is not a prefix.
std::optional<AddressPrefix> ParseAddressPrefix(std::string_view entry);
