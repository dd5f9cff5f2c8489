// Address texts through the host's socket library.
#include <arpa/inet.h>

#include <cstring>
#include <string>

namespace win_sim::internal {

// bytes must hold 16 bytes, because IPv6 is tried once IPv4 fails. is_ipv6 is left untouched when
// both fail.
bool ParseHostAddress(const std::string& text, unsigned char* bytes, bool* is_ipv6) {
  if (inet_pton(AF_INET, text.c_str(), bytes) == 1) {
    *is_ipv6 = false;
    return true;
  }
  if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
    *is_ipv6 = true;
    return true;
  }
  return false;
}

std::string FormatHostAddress(const unsigned char* bytes, bool is_ipv6) {
  char text[INET6_ADDRSTRLEN] = {};
  // An empty string signals that inet_ntop failed.
  if (!inet_ntop(is_ipv6 ? AF_INET6 : AF_INET, bytes, text, sizeof(text))) return std::string();
  return text;
}

}  // namespace win_sim::internal
