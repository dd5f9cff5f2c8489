#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/orvel_configuration.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/origin_whitelist_sim.h"
#include "platform/cef/cef_origin_whitelist.h"
#include "tests/config/config_test_env.h"

namespace {

using cef_sim::CrossOriginEntry;
using Strings = std::vector<std::string>;

class AddressListsTest : public ConfigTestEnv {
 protected:
  void SetUp() override {
    ConfigTestEnv::SetUp();
    CefClearCrossOriginWhitelist();
  }
  void TearDown() override {
    CefClearCrossOriginWhitelist();
    ConfigTestEnv::TearDown();
  }
  // A store after start-up with the given base address.
  void StartWith(const std::string& base_url) {
    WriteFile(LocalFile(L"OrvelConfiguration.json"),
              R"({"config": {"baseUrl": ")" + base_url + R"("}})");
    ASSERT_EQ(config_.Init(&client_), 0);
  }

  OrvelConfiguration config_;
  RecordingClient client_;
};

TEST_F(AddressListsTest, EmptyListsAllowEveryAddressAndAuthorizeNone) {
  StartWith("https://exam.example/");
  for (const char* address : {"https://exam.example/", "https://anything.example/x", "garbage"}) {
    EXPECT_TRUE(config_.IsUrlAllowed(address)) << address;
    EXPECT_FALSE(config_.IsAuthorizedHeaderUrl(address)) << address;
  }
}

TEST_F(AddressListsTest, PrefixListGetsTheUpdateAddressAndBlobAndAnEmptyEntryMatchesNothing) {
  StartWith("https://exam.example/");
  config_.SetValidUrlPrefixes({"https://exam.example/app"});
  EXPECT_EQ(config_.GetValidUrlPrefixes(), (Strings{"https://exam.example/app", "blob:"}));
  EXPECT_TRUE(config_.IsUrlAllowed("https://EXAM.example/app/start"));
  EXPECT_FALSE(config_.IsUrlAllowed("https://evil.example/?next=https://exam.example/app"));

  config_.SetConfig("updateUrl", "https://update.example/files/");
  config_.SetValidUrlPrefixes({"https://exam.example/app", ""});
  EXPECT_EQ(config_.GetValidUrlPrefixes(),
            (Strings{"https://exam.example/app", "", "https://update.example/files/", "blob:"}));
  EXPECT_TRUE(config_.IsUrlAllowed("https://update.example/files/setup.exe"));
  EXPECT_FALSE(config_.IsUrlAllowed("https://evil.example/"));
}

TEST_F(AddressListsTest, ListsOfUnusableEntriesAdmitOnlyTheSystemsOwnAdditions) {
  StartWith("https://exam.example/");
  config_.SetConfig("updateUrl", "https://update.example/files/");
  const char* const texts[] = {
      R"({"ValidURLPrefix": [null]})",
      R"({"ValidURLPrefix": [42]})",
      R"({"ValidURLPrefix": [true]})",
      R"({"ValidURLPrefix": [{"url": "https://exam.example/"}]})",
      R"({"ValidURLPrefix": [""]})",
      R"({"ValidURLPrefix": ["exam"]})",
      R"({"ValidURLPrefix": ["/app"]})",
      R"({"ValidURLPrefix": ["https:"]})",
      R"({"ValidURLPrefix": ["https:/exam.example"]})",
  };
  for (const char* text : texts) {
    cef_sim::ScopedLogCapture capture;
    config_.SetFromJson(text, false);
    EXPECT_EQ(capture.Count("Address prefix matches nothing"), 1u) << text;
    EXPECT_FALSE(config_.IsUrlAllowed("https://exam.example/")) << text;
    EXPECT_FALSE(config_.IsUrlAllowed("https://evil.example/")) << text;
    EXPECT_TRUE(config_.IsUrlAllowed("https://update.example/files/setup.exe")) << text;
    EXPECT_TRUE(config_.IsUrlAllowed("blob:https://update.example/5b1f0e2a")) << text;
  }

  // A usable entry beside an unusable one works; only the unusable one is reported.
  cef_sim::ScopedLogCapture capture;
  config_.SetFromJson(R"({"ValidURLPrefix": ["https:/exam.example", "exam.example"]})", false);
  EXPECT_EQ(capture.Count("Address prefix matches nothing"), 1u);
  EXPECT_TRUE(capture.Contains("Address prefix matches nothing, it is no host, address or scheme "
                               "prefix (or not a string): [https:/exam.example]", 2));
  EXPECT_TRUE(config_.IsUrlAllowed("https://www.exam.example/"));

  // Only an empty list admits every address.
  config_.SetValidUrlPrefixes({});
  EXPECT_TRUE(config_.IsUrlAllowed("https://evil.example/"));
}

TEST_F(AddressListsTest, UnusableEntriesAreLoggedWithoutCredentials) {
  StartWith("https://exam.example/");
  cef_sim::ScopedLogCapture capture;
  config_.SetValidUrlPrefixes(
      {"https:/student:hunter2@exam.example", "//student:hunter2@exam.example/",
       "https://student:hunter2@/x"});
  config_.SetList("AuthorizedHeaderPrefix", {"https:student:hunter2@exam.example"});
  EXPECT_EQ(capture.Count("Address prefix matches nothing"), 4u);
  EXPECT_FALSE(capture.Contains("hunter2"));
  EXPECT_TRUE(capture.Contains("@exam.example]", 2));
}

TEST_F(AddressListsTest, CrossOriginWhitelistIsBuiltFromTheBaseOrigin) {
  const struct {
    const char* base_url;
    const char* origin;
  } cases[] = {
      {"https://Exam.example:8443/app/", "https://exam.example:8443"},
      {"https://exam.example/app/", "https://exam.example"},
  };
  for (const auto& c : cases) {
    OrvelConfiguration config;
    WriteFile(LocalFile(L"OrvelConfiguration.json"),
              std::string(R"({"config": {"baseUrl": ")") + c.base_url + R"("}})");
    ASSERT_EQ(config.Init(&client_), 0);
    config.SetValidUrlPrefixes({});
    EXPECT_EQ(cef_sim::CrossOriginWhitelist(),
              (std::vector<CrossOriginEntry>{{c.origin, "https", "", true},
                                             {c.origin, "http", "", true}}));

    cef_sim::ScopedLogCapture capture;
    config.SetValidUrlPrefixes(
        {std::string(c.origin) + "/app/", "https://cdn.example/lib/", "https:/unusable.example/"});
    const std::vector<CrossOriginEntry> entries = cef_sim::CrossOriginWhitelist();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], (CrossOriginEntry{c.origin, "https", "cdn.example", false}));
    for (const CrossOriginEntry& entry : entries) EXPECT_NE(entry.target_domain, "exam.example");
    EXPECT_FALSE(capture.Contains(std::string("Adding whitelist entry for: ") + c.origin));
    EXPECT_TRUE(capture.Contains("Adding whitelist entry for: https://cdn.example/lib/ size: 24", 2));
    EXPECT_TRUE(capture.Contains(std::string("Added whitelist entry for:https//cdn.example to : ") +
                                 c.origin + " : 1", 2));
    EXPECT_TRUE(capture.Contains("Adding whitelist entry for: blob: size: 5", 2));
    EXPECT_FALSE(capture.Contains("Adding whitelist entry for: https:/unusable.example/"));
    for (const CrossOriginEntry& entry : entries) EXPECT_NE(entry.target_domain, "unusable.example");
  }
}

TEST_F(AddressListsTest, UnusableBaseAddressStillStoresThePrefixes) {
  for (const char* base_url : {"", "not an address"}) {
    OrvelConfiguration config;
    WriteFile(LocalFile(L"OrvelConfiguration.json"),
              std::string(R"({"config": {"baseUrl": ")") + base_url + R"("}})");
    ASSERT_EQ(config.Init(&client_), 0);
    cef_sim::ScopedLogCapture capture;
    config.SetValidUrlPrefixes({"https://exam.example/"});
    EXPECT_EQ(config.GetValidUrlPrefixes(), (Strings{"https://exam.example/", "blob:"}));
    EXPECT_FALSE(config.IsUrlAllowed("https://evil.example/"));
    EXPECT_TRUE(cef_sim::CrossOriginWhitelist().empty());
    EXPECT_TRUE(capture.Contains("No cross-origin whitelist: baseUrl [", 2));
  }
}

TEST_F(AddressListsTest, ListsNeedTheDelegate) {
  OrvelConfiguration renderer_store;  // no Init: no delegate
  renderer_store.SetValidUrlPrefixes({"https://exam.example/"});
  renderer_store.SetList("AuthorizedHeaderPrefix", {"https://exam.example/"});
  EXPECT_TRUE(renderer_store.GetValidUrlPrefixes().empty());
  EXPECT_TRUE(renderer_store.IsUrlAllowed("https://evil.example/"));
  EXPECT_FALSE(renderer_store.IsAuthorizedHeaderUrl("https://exam.example/"));
}

TEST_F(AddressListsTest, HeaderPrefixesFromAPageText) {
  StartWith("https://exam.example/");
  config_.SetFromJson(R"({"authorizedHeaderPrefix": ["HTTPS://API.Exam.example/v1/"]})", false);
  EXPECT_TRUE(config_.IsAuthorizedHeaderUrl("https://api.exam.example/v1/items"));
  EXPECT_FALSE(config_.IsAuthorizedHeaderUrl("https://api.exam.example/v2/items"));
  EXPECT_FALSE(config_.IsAuthorizedHeaderUrl("https://evil.example/?https://api.exam.example/v1/"));
  EXPECT_TRUE(config_.IsUrlAllowed("https://evil.example/"));  // the other list is untouched
}

TEST_F(AddressListsTest, HeaderGoesOnlyToHttpsAndWss) {
  StartWith("https://exam.example/");
  config_.SetFromJson(R"({"AuthorizedHeaderPrefix": ["api.exam.example", "http://plain.example/"]})",
                      false);
  const struct {
    const char* address;
    bool authorized;
  } cases[] = {
      {"https://api.exam.example/v1", true},
      {"wss://live.api.exam.example/socket", true},
      {"http://api.exam.example/v1", false},
      {"ws://api.exam.example/socket", false},
      {"http://plain.example/", false},
      {"blob:https://api.exam.example/5b1f0e2a", false},
      {"https://evilapi.exam.example/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(config_.IsAuthorizedHeaderUrl(c.address), c.authorized) << c.address;
  }
}

TEST_F(AddressListsTest, LoaderAddress) {
  const struct {
    const char* toolkit;
    Strings ou_ids;
    const char* device;
    const char* secret;
    const char* expected;
  } cases[] = {
      {"https://toolkit.example/load", {}, "", "", "https://toolkit.example/load/"},
      {"https://toolkit.example/", {"A", "B"}, "D", "S", "https://toolkit.example/?q=/A,B/D/S"},
      {"https://toolkit.example", {"A"}, "D", "", "https://toolkit.example/?q=/A"},
      {"", {}, "D", "S", "/D/S"},
  };
  for (const auto& c : cases) {
    OrvelConfiguration config;
    Json::Value text(Json::objectValue);
    text["toolkitUrl"] = c.toolkit;
    text["deviceId"] = c.device;
    text["secret"] = c.secret;
    text["ouIds"] = Json::Value(Json::arrayValue);
    for (const std::string& id : c.ou_ids) text["ouIds"].append(id);
    config.SetFromJson(text.toStyledString(), true);
    cef_sim::ScopedLogCapture capture;
    EXPECT_EQ(config.GetLoaderUrl(), c.expected);
    EXPECT_TRUE(capture.Contains(std::string("deviceId: ") + c.device + " secret: ", 2));
    if (*c.secret) {
      EXPECT_FALSE(capture.Contains(std::string("secret: ") + c.secret));
    }
  }
}

TEST_F(AddressListsTest, NetworkErrorAddress) {
  const struct {
    const char* base_url;
    const char* expected;
  } cases[] = {
      {"", "#network-error/client_bad_url"},
      {"https://exam.example/app/", "https://exam.example/app/#network-error/client_bad_url"},
      {"https://exam.example/app#/home",
       "https://exam.example/app#/home#network-error/client_bad_url"},
  };
  for (const auto& c : cases) {
    OrvelConfiguration config;
    config.SetConfig("baseUrl", c.base_url);
    EXPECT_EQ(config.GetNetworkErrorUrl("client_bad_url"), c.expected);
  }
}

}  // namespace
