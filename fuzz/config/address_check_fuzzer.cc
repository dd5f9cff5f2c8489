// The address check: lines are prefixes, the last line the address. Nothing crashes, and an
// address that parses is always under a list made of itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/address_prefix_list.h"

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
  (void)list.Matches(address);

  std::optional<NormalizedAddress> normalized = NormalizeAddress(address, false);
  if (normalized && normalized->scheme != "blob") {
    const AddressPrefixList itself({address});
    if (!itself.Matches(address)) __builtin_trap();
  }
  return 0;
}
