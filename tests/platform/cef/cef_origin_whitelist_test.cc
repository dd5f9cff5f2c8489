/*
 * Checks the process-wide cross-origin whitelist. Added entries are stored in canonical form and
 * in insertion order, invalid or duplicate entries are refused, removal needs the exact entry, and
 * clearing empties the list. cef_sim::IsCrossOriginWhitelisted answers whether a source origin may
 * reach a target URL. The fixture clears the list before and after each test so no entries leak
 * between them.
 */
#include <gtest/gtest.h>

#include "platform/cef/cef_origin_whitelist.h"
#include "platform/cef/sim/origin_whitelist_sim.h"

namespace {

class CrossOriginWhitelistTest : public ::testing::Test {
 protected:
  void SetUp() override { CefClearCrossOriginWhitelist(); }
  void TearDown() override { CefClearCrossOriginWhitelist(); }
};

TEST_F(CrossOriginWhitelistTest, RecordsCanonicalEntriesInOrder) {
  EXPECT_TRUE(CefAddCrossOriginWhitelistEntry("HTTPS://Exam.Example:443", "https", "", true));
  // The same source with another target protocol is a separate entry, not a duplicate.
  EXPECT_TRUE(CefAddCrossOriginWhitelistEntry("https://exam.example", "http", "", true));
  EXPECT_TRUE(
      CefAddCrossOriginWhitelistEntry("https://exam.example:8443", "https", "CDN.example", false));
  auto entries = cef_sim::CrossOriginWhitelist();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], (cef_sim::CrossOriginEntry{"https://exam.example", "https", "", true}));
  EXPECT_EQ(entries[1].target_protocol, "http");
  EXPECT_EQ(entries[2],
            (cef_sim::CrossOriginEntry{"https://exam.example:8443", "https", "cdn.example", false}));
}

TEST_F(CrossOriginWhitelistTest, RefusesInvalidAndDuplicateEntries) {
  EXPECT_FALSE(CefAddCrossOriginWhitelistEntry("", "https", "", true));
  EXPECT_FALSE(CefAddCrossOriginWhitelistEntry("not an origin", "https", "", true));
  EXPECT_FALSE(CefAddCrossOriginWhitelistEntry("https://exam.example", "", "x.example", false));
  EXPECT_TRUE(CefAddCrossOriginWhitelistEntry("https://exam.example", "https", "a.example", false));
  // The trailing slash canonicalizes to the same origin, so this duplicates the previous entry.
  EXPECT_FALSE(CefAddCrossOriginWhitelistEntry("https://exam.example/", "https", "a.example", false));
  EXPECT_EQ(cef_sim::CrossOriginWhitelist().size(), 1u);
  // Removal must match all four fields; a different target domain removes nothing.
  EXPECT_FALSE(
      CefRemoveCrossOriginWhitelistEntry("https://exam.example", "https", "b.example", false));
  EXPECT_TRUE(
      CefRemoveCrossOriginWhitelistEntry("https://exam.example", "https", "a.example", false));
  EXPECT_TRUE(cef_sim::CrossOriginWhitelist().empty());
}

TEST_F(CrossOriginWhitelistTest, ClearEmptiesTheRegistry) {
  CefAddCrossOriginWhitelistEntry("https://exam.example", "https", "", true);
  EXPECT_TRUE(CefClearCrossOriginWhitelist());
  EXPECT_TRUE(cef_sim::CrossOriginWhitelist().empty());
  EXPECT_FALSE(cef_sim::IsCrossOriginWhitelisted("https://exam.example", "https://any.example/"));
}

TEST_F(CrossOriginWhitelistTest, AnswersWhichTargetsAreReachable) {
  // With subdomains off, only the exact host passes, so a.cdn.example fails. With them on,
  // a.live.example passes but notlive.example, which only shares a suffix, does not. An empty
  // domain with subdomains on accepts any host for that protocol. Sources compare as origins: a
  // path is ignored, but port 8443 makes a different origin.
  CefAddCrossOriginWhitelistEntry("https://exam.example", "https", "cdn.example", false);
  CefAddCrossOriginWhitelistEntry("https://exam.example", "wss", "live.example", true);
  CefAddCrossOriginWhitelistEntry("https://exam.example", "http", "", true);
  struct {
    const char* source;
    const char* target;
    bool allowed;
  } cases[] = {
      {"https://exam.example", "https://cdn.example/lib.js", true},
      {"https://exam.example/page", "https://CDN.example:443/x", true},
      {"https://exam.example", "https://a.cdn.example/x", false},
      {"https://exam.example", "http://cdn.example/x", true},  // via the http entry
      {"https://exam.example", "wss://a.live.example/s", true},
      {"https://exam.example", "wss://notlive.example/s", false},
      {"https://exam.example", "https://evil.example/", false},
      {"https://other.example", "https://cdn.example/", false},
      {"https://exam.example:8443", "https://cdn.example/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cef_sim::IsCrossOriginWhitelisted(c.source, c.target), c.allowed)
        << c.source << " -> " << c.target;
  }
}

}  // namespace
