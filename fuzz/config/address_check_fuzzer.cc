// The address check: lines are prefixes, the last line the address. Nothing crashes, and:
// - an address that is also a usable prefix is under a list made of itself (blobs aside, which
//   "blob:" admits by the origin inside them);
// - the answer depends neither on the order of the entries nor on entries added after a match;
// - the address as the browser sends it gets the same answer;
// - with entries free of escapes, an admitted address stays admitted when "%2F" and "%5C" in the
//   path it sends are decoded and the result is read again: it is under its prefix as a server
//   that decodes them reads it, too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/address_prefix.h"
#include "config/address_prefix_list.h"
#include "config/browser_address.h"

namespace {

// The address as the browser would send it: scheme, host, port and the path as sent.
std::string Canonical(const BrowserAddress& address) {
  std::string text = address.scheme + "://" + address.host;
  if (!address.default_port) text += ":" + std::to_string(address.port);
  return text + address.as_sent;
}

// A canonical address with "%2f" and "%5c" in its path (not in its query) turned into "/".
std::string DecodeSeparatorsInPath(const std::string& canonical) {
  const size_t path = canonical.find('/', canonical.find("//") + 2);
  const size_t query = canonical.find('?', path);
  std::string decoded = canonical.substr(0, path);
  for (size_t i = path; i < query && i < canonical.size(); ++i) {
    if (canonical.compare(i, 3, "%2f") == 0 || canonical.compare(i, 3, "%5c") == 0) {
      decoded += '/';
      i += 2;
    } else {
      decoded += canonical[i];
    }
  }
  if (query != std::string::npos) decoded += canonical.substr(query);
  return decoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  while (true) {
    size_t end = input.find('\n');
    lines.emplace_back(input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  const std::string address = lines.back();
  lines.pop_back();

  const AddressPrefixList list(lines);
  const bool allowed = list.Matches(address);

  const std::vector<std::string> reversed(lines.rbegin(), lines.rend());
  if (AddressPrefixList(reversed).Matches(address) != allowed) __builtin_trap();
  if (!lines.empty() && !allowed) {
    const std::vector<std::string> fewer(lines.begin(), lines.end() - 1);
    if (AddressPrefixList(fewer).Matches(address)) __builtin_trap();
  }

  std::optional<BrowserAddress> parsed = ParseBrowserAddress(address);
  if (parsed && parsed->scheme != "blob" && ParseAddressPrefix(address) &&
      !AddressPrefixList({address}).Matches(address)) {
    __builtin_trap();
  }

  if (parsed && parsed->has_authority) {
    const std::string canonical = Canonical(*parsed);
    if (list.Matches(canonical) != allowed) __builtin_trap();
    bool escapes_in_entries = false;
    for (const std::string& line : lines) {
      escapes_in_entries = escapes_in_entries || line.find('%') != std::string::npos;
    }
    if (allowed && !escapes_in_entries && !list.Matches(DecodeSeparatorsInPath(canonical))) {
      __builtin_trap();
    }
  }
  return 0;
}
