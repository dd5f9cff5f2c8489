#include "config/address_prefix_list.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/browser_address.h"

namespace {

using Strings = std::vector<std::string>;

TEST(AddressPrefixListTest, EachFormOfPrefixAdmitsItsAddressesAndNoBypass) {
  const AddressPrefixList list({"https://exam.example/app", "assets.example", ".items.example/bank",
                                "https://cdn.example:8443/lib/", "media.example:8443", "data:image/",
                                "blob:"});
  const struct {
    const char* address;
    bool allowed;
  } cases[] = {
      // Scheme and authority: that scheme, host and port, path prefix.
      {"https://exam.example/app", true},
      {"https://exam.example/app/page?x=1#top", true},
      {"HTTPS://EXAM.EXAMPLE/APP/Page", true},
      {"https://exam.example:443/app", true},
      {"https://exam.example/%61pp/x", true},
      {"https://student:pw@exam.example/app", true},
      {"https://exam.example/app/a%2Fb", true},
      {"https://exam.example/app/foo%2", true},
      {"https://exam.example/app/foo%", true},
      {"https://cdn.example:8443/lib/x.js", true},
      {"https://exam.example/other", false},
      {"http://exam.example/app", false},
      {"wss://exam.example/app", false},
      {"https://exam.example:8443/app", false},
      {"https://www.exam.example/app", false},
      {"https://cdn.example/lib/x.js", false},
      // A host without scheme: web schemes on the host and its subdomains, default ports.
      {"http://assets.example/img.png", true},
      {"https://assets.example", true},
      {"https://www.assets.example/x", true},
      {"https://a.b.assets.example/x", true},
      {"ws://assets.example/socket", true},
      {"wss://live.assets.example/socket", true},
      {"https://evilassets.example/", false},
      {"https://assets.example.evil.example/", false},
      {"https://assets.example:8443/", false},
      {"http://assets.example:443/", false},
      {"ftp://assets.example/x", false},
      {"https://media.example:8443/v", true},
      {"wss://cdn.media.example:8443/", true},
      {"https://media.example/v", false},
      // A leading dot: the subdomains only.
      {"https://cdn1.items.example/bank/7", true},
      {"https://a.cdn.items.example/bank", true},
      {"https://items.example/bank", false},
      {"https://cdn1.items.example/other", false},
      {"https://cdn1.evilitems.example/bank", false},
      // A scheme without authority.
      {"data:image/png;base64,AAAA", true},
      {"data:text/html,hello", false},
      // Blobs, by the origin of the address inside them as it stands.
      {"blob:https://exam.example/5b1f0e2a-1c2d", true},
      {"blob:https://www.assets.example/5b1f0e2a", true},
      {"blob:https://x.items.example/5b1f0e2a", true},
      {"blob:https://evil.example/5b1f0e2a", false},
      {"blob:https://evil.example/../exam.example/x", false},
      {"blob:http://exam.example:8080/5b1f0e2a", false},
      {"blob:null/5b1f0e2a", false},
      // The host is read where the browser reads it.
      {"https://evil.example/?u=https://exam.example/app", false},
      {"https://exam.example@evil.example/app", false},
      {"https://exam.example.evil.example/app", false},
      {"https://evil.example/exam.example/app", false},
      {"https://evil.example/#https://exam.example/app", false},
      {"https://evil.example\\@exam.example/app", false},
      {"https://evil.example\\.assets.example/", false},
      // Dot segments and encoded separators: under the prefix as sent and as a server decodes it.
      {"https://exam.example/app/../admin", false},
      {"https://exam.example/app/%2e%2e/admin", false},
      {"https://exam.example/other/..%2Fapp/x", false},
      {"https://exam.example/app%2F..%2Fadmin", false},
      {"https://exam.example/app/..%5C..%5Cadmin", false},
      {"https://cdn.example:8443/lib/..%2Fother/x.js", false},
      {"https://cdn.example:8443/lib%2Fx.js", false},
      {"https://exam.example/app/.\t./admin", false},
      // Not addresses the browser sends.
      {"https:exam.example/app", false},
      {"javascript:alert(1)", false},
      {"exam.example/app", false},
      {"not an address", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(list.Matches(c.address), c.allowed) << c.address;
}

TEST(AddressPrefixListTest, AddressHostsMatchOnlyThemselves) {
  const AddressPrefixList list({"10.0.0.5", "https://[::1]:8443/"});
  const struct {
    const char* address;
    bool allowed;
  } cases[] = {
      {"https://10.0.0.5/x", true},
      {"ws://10.0.0.5/", true},
      {"https://1.10.0.0.5/", false},
      {"https://0xa.0.0.5/", false},
      {"https://167772165/", false},
      {"https://[0:0::1]:8443/x", true},
      {"https://[::1]/", false},
      {"https://[::2]:8443/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(list.Matches(c.address), c.allowed) << c.address;
}

TEST(AddressPrefixListTest, EntriesThatAreNoPrefixMatchNothing) {
  const struct {
    const char* entry;
    bool usable;
  } cases[] = {
      {"exam.example", true},
      {"EXAM.Example:8443/App", true},
      {".items.example", true},
      {".example", true},
      {"https://exam.example", true},
      {"https://user:pw@exam.example/", true},
      {"10.0.0.5", true},
      {"[::1]:8080/x", true},
      {"data:", true},
      {"about:blank", true},
      {"blob:", true},
      {"", false},
      {"exam", false},
      {"exam/app", false},
      {"/app", false},
      {"localhost:8080", false},
      {"https:", false},
      {"https:/exam.example", false},
      {"https:exam.example", false},
      {"https://", false},
      {"https:///app", false},
      {"ftp:", false},
      {"file:///C:/exam/", false},
      {"*.exam.example", false},
      {"exam.example.", false},
      {"..exam.example", false},
      {".", false},
      {".10.0.0.5", false},
      {"user@exam.example", false},
      {"blob:https://exam.example/", false},
      {"1.000000", false},  // a JSON number as the store writes it
      {"true", false},
      {"exam .example", false},
      {"https://exam.example\\app", false},
  };
  for (const auto& c : cases) {
    const AddressPrefixList list({c.entry});
    EXPECT_FALSE(list.empty()) << c.entry;
    EXPECT_EQ(list.unusable_entries().empty(), c.usable) << c.entry;
    if (!c.usable) {
      EXPECT_FALSE(list.Matches("https://exam.example/")) << c.entry;
      EXPECT_FALSE(list.Matches("https://exam/app")) << c.entry;
    }
  }
  EXPECT_FALSE(AddressPrefixList().Matches("https://exam.example/"));
}

TEST(AddressPrefixListTest, PrefixQueryMustLeadTheAddressQuery) {
  const AddressPrefixList list({"https://exam.example/start?session=1"});
  EXPECT_TRUE(list.Matches("https://exam.example/start?session=1"));
  EXPECT_TRUE(list.Matches("https://exam.example/start?SESSION=1&page=2"));
  EXPECT_FALSE(list.Matches("https://exam.example/start?session=2"));
  EXPECT_FALSE(list.Matches("https://exam.example/start"));
  EXPECT_FALSE(list.Matches("https://exam.example/start/x?session=1"));
  EXPECT_FALSE(list.Matches("https://exam.example/start%3Fsession=1"));
}

TEST(AddressPrefixListTest, AddressesAsSentAndAsADecodingServerReadsThem) {
  const struct {
    const char* text;
    const char* scheme;
    const char* host;
    int port;
    bool default_port;
    const char* as_sent;
    const char* as_decoded;
  } cases[] = {
      {"HTTPS://Exam.Example:443", "https", "exam.example", 443, true, "/", "/"},
      {"http://exam.example:8080/A%2fB/./c/../%64?Q=1#frag", "http", "exam.example", 8080, false,
       "/a%2fb/d?q=1", "/a/b/d?q=1"},
      {"https://exam.example/a/%2E%2e/b", "https", "exam.example", 443, true, "/b", "/b"},
      {"https://exam.example/a/b/..", "https", "exam.example", 443, true, "/a/", "/a/"},
      {"https://exam.example/x%2F..%2F..%2Fy?a%2Fb", "https", "exam.example", 443, true,
       "/x%2f..%2f..%2fy?a%2fb", "/y?a%2fb"},
      {"https://exam.example/a%5c..%5Cb", "https", "exam.example", 443, true, "/a%5c..%5cb", "/b"},
      {"https://exam.example/foo%2", "https", "exam.example", 443, true, "/foo%2", "/foo%2"},
      {"https://exam.example/caf%C3%A9/%7e/\xc3\xa9", "https", "exam.example", 443, true,
       "/caf%c3%a9/~/%c3%a9", "/caf%c3%a9/~/%c3%a9"},
      {"wss://u:p@[0:0::1]:9000", "wss", "[::1]", 9000, false, "/", "/"},
      {"custom://host/x", "custom", "host", -1, true, "/x", "/x"},
      {"data:Text/HTML,x#y", "data", "", -1, true, "text/html,x", "text/html,x"},
  };
  for (const auto& c : cases) {
    std::optional<BrowserAddress> address = ParseBrowserAddress(c.text);
    ASSERT_TRUE(address) << c.text;
    EXPECT_EQ(address->scheme, c.scheme) << c.text;
    EXPECT_EQ(address->host, c.host) << c.text;
    EXPECT_EQ(address->port, c.port) << c.text;
    EXPECT_EQ(address->default_port, c.default_port) << c.text;
    EXPECT_EQ(address->as_sent, c.as_sent) << c.text;
    EXPECT_EQ(address->as_decoded, c.as_decoded) << c.text;
  }
  // What the browser would rewrite before sending, or never send.
  for (const char* text :
       {"https://0x7f.1/", "https://2130706433/", "https://127.0.0.01/", "https://exa%6Dm.example/",
        "https://exam.example:99999/", "https://exam.example:8o/", "https:exam.example",
        "https://exam.example/a b", " https://exam.example/", "https://[::1/", "https://[zz]/",
        "https:///x", "https://exam.example\\@x/", "https://\xc3\xa9xam.example/", "exam.example/app",
        "1https://exam.example/", ""}) {
    EXPECT_FALSE(ParseBrowserAddress(text)) << text;
  }
  std::string long_host = "https://";
  for (int i = 0; i < 128; ++i) long_host += "a.";
  EXPECT_FALSE(ParseBrowserAddress(long_host + "exam.example/"));
}

TEST(AddressPrefixListTest, CredentialsOnlyOverEncryptedSchemes) {
  const struct {
    const char* address;
    bool secure;
  } cases[] = {
      {"https://exam.example/", true}, {"WSS://exam.example/", true},
      {"http://exam.example/", false}, {"ws://exam.example/", false},
      {"https:exam.example", false},   {"blob:https://exam.example/x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSecureWebAddress(c.address), c.secure) << c.address;
}

}  // namespace
