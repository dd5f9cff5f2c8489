// Addresses may carry credentials ("https://user:password@host/"): every log line that prints one
// shows them masked, whether the address parses or not.
#include <string>

#include <gtest/gtest.h>

#include "config/orvel_configuration.h"
#include "platform/cef/cef_origin_whitelist.h"
#include "platform/cef/sim/log_sink.h"
#include "tests/config/config_test_env.h"

namespace {

class AddressLogLinesTest : public ConfigTestEnv {
 protected:
  void SetUp() override {
    ConfigTestEnv::SetUp();
    CefClearCrossOriginWhitelist();
  }
  void TearDown() override {
    CefClearCrossOriginWhitelist();
    ConfigTestEnv::TearDown();
  }

  OrvelConfiguration config_;
  RecordingClient client_;
};

TEST_F(AddressLogLinesTest, CredentialsInAddressesAreMaskedInEveryLine) {
  cef_sim::ScopedLogCapture capture;
  WriteFile(LocalFile(L"OrvelConfiguration.json"), R"({
    "toolkitUrl": "https://loader:hunter2@toolkit.example/load",
    "ouIds": ["ou1"], "deviceId": "d1", "secret": "hunter2",
    "config": {"baseUrl": "https://student:hunter2@exam.example/app/"}
  })");
  ASSERT_EQ(config_.Init(&client_), 0);
  EXPECT_EQ(config_.GetString("baseUrl"), "https://student:hunter2@exam.example/app/");

  (void)config_.GetLoaderUrl();
  config_.SetFromJson(R"({"ValidURLPrefix": ["https://cdn:hunter2@cdn.example/",
                                            "https:/user:hunter2@items.example/"],
                          "AuthorizedHeaderPrefix": ["https://api:hunter2@api.example/"]})",
                      false);
  config_.SetConfig("startupurl", "https:\\\\user:hunter2@exam.example/start");
  // A base address that does not parse (no host) is printed masked as well.
  config_.SetConfig("baseUrl", "https://student:hunter2@/app/");
  config_.SetValidUrlPrefixes({"https://cdn:hunter2@cdn.example/"});

  EXPECT_TRUE(capture.Contains("Loader: https://********@toolkit.example/load/?q=/ou1", 2));
  EXPECT_TRUE(capture.Contains("Adding whitelist entry for: https://********@cdn.example/", 2));
  EXPECT_TRUE(capture.Contains("Setting config baseUrl to https://********@/app/", 2));
  EXPECT_TRUE(capture.Contains("Setting config startupurl to https:\\\\********@exam.example/start",
                               2));
  EXPECT_TRUE(
      capture.Contains("No cross-origin whitelist: baseUrl [https://********@/app/] is not a valid "
                       "address",
                       2));
  EXPECT_FALSE(capture.Contains("hunter2"));
}

// The loader's secret and the header's credentials, once configured, are hidden wherever a line
// writes an address that carries them; a page text cannot make the store forget them.
TEST_F(AddressLogLinesTest, ConfiguredSecretsAreMaskedInEveryAddressLine) {
  cef_sim::ScopedLogCapture capture;
  WriteFile(LocalFile(L"OrvelConfiguration.json"), R"({
    "toolkitUrl": "https://toolkit.example/load/", "deviceId": "dev7", "secret": "S3cr3t-key",
    "authorizedHeaderCredentials": "c3R1ZGVudDpwYXNz",
    "config": {"baseUrl": "https://exam.example/app/"}
  })");
  ASSERT_EQ(config_.Init(&client_), 0);
  EXPECT_EQ(config_.GetLoaderUrl(), "https://toolkit.example/load//dev7/S3cr3t-key");
  config_.SetFromJson(R"({"secret": "", "ValidURLPrefix": ["https://cdn.example/S3cr3t-key/"]})",
                      false);
  config_.SetConfig("startupurl", "https://exam.example/start?c=c3R1ZGVudDpwYXNz&k=S3cr3t%2Dkey");

  EXPECT_TRUE(capture.Contains("Adding whitelist entry for: https://cdn.example/********/"));
  EXPECT_TRUE(capture.Contains(
      "Setting config startupurl to https://exam.example/start?c=********&k=********"));
  EXPECT_FALSE(capture.Contains("S3cr3t"));
  EXPECT_FALSE(capture.Contains("c3R1ZGVudDpwYXNz"));
}

}  // namespace
