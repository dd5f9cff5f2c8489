/*
 * Table tests for the checks on proxy addresses and on hosts taken from URLs. IsValidProxyAddress
 * accepts a host with an optional scheme, user information and a port from 1 to 65535, after
 * trimming whitespace. It rejects paths, queries, fragments and any character that could end a
 * switch value or add a proxy rule. ExtractHost returns a lowercased, percent-decoded host, or
 * nullopt when the text holds no plain host.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/proxy_address.h"

namespace {

struct ProxyCase {
  const char* text;
  bool valid;
};

TEST(IsValidProxyAddressTest, Table) {
  const ProxyCase cases[] = {
      // Host and port, with or without scheme, trimmed.
      {"proxy.example.org:8080", true},
      {"  http://proxy.example:3128\r\n", true},
      {"http://proxy.example:3128/", true},
      {"proxy", true},
      {"10.0.0.1:80", true},
      {"[::1]:8080", true},
      {"//proxy-1.example", true},
      {"socks5://proxy.example:1080", true},
      // Empty, path, query, fragment.
      {"", false},
      {" \t\r\n", false},
      {"http://proxy.example:3128/path", false},
      {"proxy.example:3128?x=1", false},
      {"proxy.example#frag", false},
      // User information, but nothing that could end the switch value or add a proxy rule.
      {"user:secret@proxy.example:8080", true},
      {"http://user@proxy.example", true},
      {"user:p%20w@proxy.example:8080", true},
      {"user:p w@proxy.example:8080", false},
      {"user:'pw'@proxy.example:8080", false},
      {"user:pw\"@proxy.example:8080", false},
      {"user:p\x01w@proxy.example:8080", false},
      {"user:p\x7fw@proxy.example:8080", false},
      {"user:pw;https=evil.example:80@proxy.example:8080", false},
      {"proxy.example:8080 --renderer-cmd-prefix=x", false},
      // Only plain hosts with a port from 1 to 65535.
      {"proxy.example:0", false},
      {"proxy.example:65535", true},
      {"proxy.example:65536", false},
      {"proxy.example:99999", false},
      {"proxy.example:", false},
      {"prox%79.example:80", false},
      {"proxy_1.example", false},
      {"proxy.example;evil", false},
      {"http://", false},
      {"[v1.x]:80", false},
      {"a b:80", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(client::IsValidProxyAddress(c.text), c.valid) << '"' << c.text << '"';
  }
}

TEST(ExtractHostTest, LowerCasesAndDecodesPlainHosts) {
  EXPECT_EQ(client::ExtractHost("https://Fenwar.EXAMPLE.com/api?x=1"), "fenwar.example.com");
  EXPECT_EQ(client::ExtractHost("cache.example.com/content/path"), "cache.example.com");
  // %41 decodes to 'A', which is then lowercased, giving "cache.example"; the port is dropped.
  EXPECT_EQ(client::ExtractHost("https://c%41che.example:8443/"), "cache.example");
  // An IPv6 literal keeps its brackets.
  EXPECT_EQ(client::ExtractHost("https://[::1]:443/"), "[::1]");
}

TEST(ExtractHostTest, RefusesWhatIsNotAPlainHost) {
  // User information, a port above 65535, an underscore, an escape that decodes to a character not
  // allowed in a host, and a bare path each give nullopt.
  for (const char* text :
       {"", "   ", "https://user:pw@host.example/", "https://host.example:70000/",
        "https://bad_host.example/", "https://%3Bevil.example/", "/only/a/path"}) {
    EXPECT_EQ(client::ExtractHost(text), std::nullopt) << text;
  }
}

}  // namespace
