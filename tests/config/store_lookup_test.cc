// Reading the store changes nothing: a missing key reads as empty or false and stays missing, and
// setting a key without a change callback registers none.
#include <string>

#include <gtest/gtest.h>

#include "config/orvel_configuration.h"
#include "platform/cef/sim/log_sink.h"
#include "tests/config/config_test_env.h"

namespace {

class StoreLookupTest : public ConfigTestEnv {};

TEST_F(StoreLookupTest, ReadingMissingKeysLeavesTheStoreUnchanged) {
  OrvelConfiguration config;
  config.SetConfig("baseUrl", "https://exam.example/");
  const size_t strings = config.StringCount();
  const size_t permissions = config.PermissionCount();

  EXPECT_EQ(config.GetString("neverSet"), "");
  EXPECT_EQ(config.GetString("baseurl"), "") << "string keys are exact";
  EXPECT_FALSE(config.ReadPermission("neverSet"));
  EXPECT_FALSE(config.ReadPermission(std::string(100, 'x')));  // longer than the stack buffer

  EXPECT_EQ(config.StringCount(), strings);
  EXPECT_EQ(config.PermissionCount(), permissions);
  EXPECT_EQ(config.GetString("baseUrl"), "https://exam.example/");
}

TEST_F(StoreLookupTest, KeysWithoutCallbackStayWithoutOne) {
  // The replay of the callbacks goes over the registered keys that have a permission: a null
  // entry left by a lookup would be replayed as a callback, and a permission read of a registered
  // key ("startupurl" has none) would be replayed as false.
  WriteFile(LocalFile(L"OrvelConfiguration.json"),
            R"({"config": {"baseUrl": "https://exam.example/"}})");
  RecordingClient client;
  OrvelConfiguration config;
  ASSERT_EQ(config.Init(&client), 0);
  config.SetConfig("allowmouserightclick", "true");
  config.SetConfig("AllowMouseRightClick", "false");
  EXPECT_FALSE(config.ReadPermission("startupurl"));

  cef_sim::ScopedLogCapture log;
  config.FireCallbacks();
  EXPECT_TRUE(log.Contains("Calling callback: singlewindow : true"));
  EXPECT_FALSE(log.Contains("Calling callback: allowmouserightclick"));
  EXPECT_FALSE(log.Contains("Calling callback: startupurl"));
}

}  // namespace
