// An address as log lines write it. The first line is a secret, the rest the address (untrusted:
// it comes from pages, redirects and configuration texts). Nothing crashes, and:
// - a secret of four characters or more, without "*", is not in the line as written, whether the
//   address held it as written or percent-encoded;
// - the line is the address itself when nothing in it is masked, and carries the mask otherwise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/log_redaction.h"

namespace {

// The address with every "%XX" escape decoded.
std::string Decoded(std::string_view text) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t line_end = input.find('\n');
  if (line_end == std::string_view::npos) {
    (void)AddressForLog(input);
    return 0;
  }
  const std::string secret(input.substr(0, line_end));
  const std::string_view address = input.substr(line_end + 1);
  const std::string line = RedactAddress(address, {secret});

  const bool searched = secret.size() >= 4 && secret.find('*') == std::string::npos;
  if (searched && line.find(secret) != std::string::npos) __builtin_trap();
  const bool held = address.find(secret) != std::string_view::npos ||
                    Decoded(address).find(secret) != std::string::npos;
  if (searched && held && line == address) __builtin_trap();
  if (line != address && line.find(kRedactedValue) == std::string::npos) __builtin_trap();
  (void)RedactConfigValue("startupUrl", address);
  return 0;
}
