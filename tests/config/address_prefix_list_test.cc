#include "config/address_prefix_list.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressPrefixListTest, OnlyAddressesUnderAPrefixPassAndBypassesDoNot) {
  const AddressPrefixList list({"https://exam.example/app", "assets.example",
                                "https://cdn.example:8443/lib/", "blob:"});
  const struct {
    const char* address;
    bool allowed;
  } cases[] = {
      // Legitimate addresses.
      {"https://exam.example/app", true},
      {"https://exam.example/app/page?x=1#top", true},
      {"HTTPS://EXAM.EXAMPLE/APP/Page", true},
      {"https://exam.example:443/app", true},
      {"https://exam.example/%61pp/x", true},
      {"https://student:pw@exam.example/app", true},
      {"http://assets.example/img.png", true},
      {"https://assets.example/", true},
      {"https://assets.example", true},
      {"https://cdn.example:8443/lib/x.js", true},
      {"blob:https://exam.example/5b1f0e2a-1c2d", true},
      {"blob:https://assets.example/5b1f0e2a-1c2d", true},
      // Bypass attempts.
      {"https://evil.example/?u=https://exam.example/app", false},
      {"https://exam.example@evil.example/app", false},
      {"https://exam.example.evil.example/app", false},
      {"https://evil.example/exam.example/app", false},
      {"https://evil.example/#https://exam.example/app", false},
      {"https://exam.example/app/../admin", false},
      {"https://exam.example/other", false},
      {"http://exam.example/app", false},
      {"https://exam.example:8443/app", false},
      {"ftp://assets.example/x", false},
      {"https://cdn.example/lib/x.js", false},
      {"blob:https://evil.example/5b1f0e2a", false},
      {"blob:http://exam.example:8080/5b1f0e2a", false},
      {"https://evil.example\\@exam.example/app", false},
      {"data:text/html,hello", false},
      {"javascript:alert(1)", false},
      {"exam.example/app", false},
      {"not an address", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(list.Matches(c.address), c.allowed) << c.address;
}

TEST(AddressPrefixListTest, PrefixQueryMustLeadTheAddressQuery) {
  const AddressPrefixList list({"https://exam.example/start?session=1"});
  EXPECT_TRUE(list.Matches("https://exam.example/start?session=1"));
  EXPECT_TRUE(list.Matches("https://exam.example/start?SESSION=1&page=2"));
  EXPECT_FALSE(list.Matches("https://exam.example/start?session=2"));
  EXPECT_FALSE(list.Matches("https://exam.example/start"));
  EXPECT_FALSE(list.Matches("https://exam.example/start/x?session=1"));
}

TEST(AddressPrefixListTest, EmptyEntriesAreNeverKeptAndBlobNeedsItsEntry) {
  const AddressPrefixList list({"", "https://exam.example/"}, {"", "https://exam.example/"});
  EXPECT_EQ(list.entries(), (std::vector<std::string>{"https://exam.example/"}));
  EXPECT_FALSE(list.Matches("https://evil.example/"));
  EXPECT_FALSE(list.Matches("blob:https://exam.example/5b1f0e2a"));

  const AddressPrefixList only_empty({""});
  EXPECT_TRUE(only_empty.empty());
  EXPECT_FALSE(only_empty.Matches("https://exam.example/"));
}

TEST(AddressPrefixListTest, NormalisedFormsOfPrefixes) {
  const struct {
    const char* text;
    const char* scheme;
    const char* host;
    const char* port;
    const char* path;
  } cases[] = {
      {"HTTPS://Exam.Example:443", "https", "exam.example", "", "/"},
      {"http://exam.example:8080/A%2fB/./c/../%64?Q=1#frag", "http", "exam.example", "8080", "/a/b/d?q=1"},
      {"exam.example:8443/app", "", "exam.example", "8443", "/app"},
      {"exam.example", "", "exam.example", "", "/"},
      {"blob:", "blob", "", "", ""},
  };
  for (const auto& c : cases) {
    std::optional<NormalizedAddress> address = NormalizeAddress(c.text, true);
    ASSERT_TRUE(address) << c.text;
    EXPECT_EQ(address->scheme, c.scheme) << c.text;
    EXPECT_EQ(address->host, c.host) << c.text;
    EXPECT_EQ(address->port, c.port) << c.text;
    EXPECT_EQ(address->path, c.path) << c.text;
  }
  EXPECT_FALSE(NormalizeAddress("exam.example/app", false));
  EXPECT_FALSE(NormalizeAddress("https:///no-host", true));
}

}  // namespace
