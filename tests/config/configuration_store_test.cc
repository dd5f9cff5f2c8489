/*
 * Tests the store's in-memory behaviour without any files: default permissions, how SetConfig
 * routes a text, change reporting, the exact key filters, masking of secrets in logs, and
 * ownership of the volume control. Permissions are looked up without regard to case, while string
 * values keep exact keys. The process-wide Instance is shared across tests, so the tests that
 * change it set back what they change.
 */
#include "config/orvel_configuration.h"

#include <string>

#include <gtest/gtest.h>

#include "config/log_redaction.h"
#include "lockdown/orvel_cef_client.h"
#include "platform/cef/sim/log_sink.h"

namespace {

// Names in any case find the defaults, and a name never set reads false.
TEST(ConfigurationStoreTest, DefaultPermissionsAreLoadedUnderLowerCaseNames) {
  OrvelConfiguration config;
  const struct {
    const char* name;
    bool expected;
  } cases[] = {
      {"AllowAltKeys", false},         {"ALLOWALTTAB", false},         {"allowdiskfilelogging", false},
      {"AllowFunctionKeys", false},    {"AllowMenuKeys", false},       {"AllowMouseRightClick", false},
      {"AllowPrintScreen", false},     {"AllowSystemEventLogging", false},
      {"CacheBrowserToMemory", true},  {"ClearClipboardOnBegin", true}, {"ClearClipboardOnExit", true},
      {"HideTaskBar", true},           {"ShowWindowMaximized", true},  {"singlewindow", true},
      {"AutoUpdate", false},           {"disablegpu", false},          {"neverSeen", false},
  };
  for (const auto& c : cases) EXPECT_EQ(config.ReadPermission(c.name), c.expected) << c.name;
}

TEST(ConfigurationStoreTest, SetConfigRoutesBooleanTextsToPermissionsAndTheRestToStrings) {
  OrvelConfiguration config;
  // "FALSE" matches without regard to case, becomes a permission, and leaves no string value.
  config.SetConfig("SingleWindow", "FALSE");
  EXPECT_FALSE(config.ReadPermission("singlewindow"));
  EXPECT_EQ(config.GetString("SingleWindow"), "");

  config.SetConfig("AllowAltTab", "True");
  EXPECT_TRUE(config.ReadPermission("allowalttab"));

  // Not exactly true or false: a string value.
  config.SetConfig("autoUpdate", "yes");
  EXPECT_FALSE(config.ReadPermission("autoupdate"));
  EXPECT_EQ(config.GetString("autoUpdate"), "yes");

  // String keys are exact.
  config.SetConfig("baseUrl", "https://exam.example/");
  EXPECT_EQ(config.GetString("baseUrl"), "https://exam.example/");
  EXPECT_EQ(config.GetString("baseurl"), "");
}

// Permissions and strings live apart, so one name can hold both.
TEST(ConfigurationStoreTest, ANameCanHoldAPermissionAndAStringValue) {
  OrvelConfiguration config;
  config.SetConfig("startupUrl", "true");
  config.SetConfig("startupUrl", "https://exam.example/start");
  EXPECT_TRUE(config.ReadPermission("startupurl"));
  EXPECT_EQ(config.GetString("startupUrl"), "https://exam.example/start");
}

TEST(ConfigurationStoreTest, SetPermissionReportsOnlyRealChanges) {
  OrvelConfiguration config;
  // An unknown name is inserted as false before the comparison, so setting false reports no
  // change.
  EXPECT_FALSE(config.SetPermission("brandNew", false));  // inserted as false first
  EXPECT_TRUE(config.SetPermission("BrandNew", true));
  EXPECT_FALSE(config.SetPermission("brandnew", true));
  EXPECT_FALSE(config.SetPermission("SingleWindow", true));  // default already true
  EXPECT_TRUE(config.SetPermission("SingleWindow", false));
}

// The filters compare names exactly and with case: nested members are written with a config.
// prefix, baseUrl is whitelisted only when nested, and Client is not ignored.
TEST(ConfigurationStoreTest, KeyFiltersAreExact) {
  OrvelConfiguration config;
  const struct {
    const char* key;
    bool whitelisted;
    bool ignored;
  } cases[] = {
      {"toolkitUrl", true, false},       {"ouIds", true, false},
      {"secret", true, false},           {"config", true, false},
      {"config.baseUrl", true, false},   {"config.updateFile", true, false},
      {"config.groupKey", true, false},  {"baseUrl", false, false},
      {"ToolkitUrl", false, false},      {"config.secret", false, false},
      {"AllowAltTab", false, false},     {"client", false, true},
      {"longitude", false, true},        {"createdFromLoader", false, true},
      {"Client", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(config.IsWhitelistedKey(c.key), c.whitelisted) << c.key;
    EXPECT_EQ(config.IsIgnoredKey(c.key), c.ignored) << c.key;
  }
}

TEST(ConfigurationStoreTest, SecretValuesAreStoredButNeverLogged) {
  cef_sim::ScopedLogCapture capture;
  OrvelConfiguration config;
  config.SetConfig("secret", "s3cr3t-value");
  // apiToken is checked only for its value staying out of the log, not for the mask text.
  config.SetConfig("apiToken", "tok-123");
  config.SetConfig("deviceId", "device-7");

  EXPECT_EQ(config.GetString("secret"), "s3cr3t-value");
  EXPECT_EQ(config.GetString("apiToken"), "tok-123");
  EXPECT_TRUE(capture.Contains("Setting config secret to " + std::string(kRedactedValue)));
  EXPECT_TRUE(capture.Contains("Setting config deviceId to device-7"));
  EXPECT_FALSE(capture.Contains("s3cr3t-value"));
  EXPECT_FALSE(capture.Contains("tok-123"));
}

// A new store already holds a default VolumeControl, whose Mute returns true, and no delegate.
TEST(ConfigurationStoreTest, StoreHoldsADoNothingVolumeControlFromTheStart) {
  OrvelConfiguration config;
  ASSERT_NE(config.GetVolumeControl(), nullptr);
  EXPECT_TRUE(config.GetVolumeControl()->Mute());
  EXPECT_EQ(config.GetDelegate(), nullptr);
}

TEST(ConfigurationStoreTest, InstanceIsOneStorePerProcess) {
  OrvelConfiguration& first = OrvelConfiguration::Instance();
  first.SetConfig("AllowPrintScreen", "true");
  EXPECT_EQ(&first, &OrvelConfiguration::Instance());
  EXPECT_TRUE(OrvelConfiguration::GetPermission("allowprintscreen"));
  first.SetConfig("AllowPrintScreen", "false");
}

}  // namespace

namespace {

// Reports its own deletion through the flag, so the test can see when the store deletes it.
class RecordingVolume : public VolumeControl {
 public:
  explicit RecordingVolume(bool* deleted) : deleted_(deleted) {}
  ~RecordingVolume() override { *deleted_ = true; }

 private:
  bool* deleted_;
};

TEST(ConfigurationStoreTest, SetVolumeControlDeletesTheOneItReplaces) {
  OrvelConfiguration& config = OrvelConfiguration::Instance();
  bool first_deleted = false;
  bool second_deleted = false;
  // The store takes ownership, and each replacement deletes the control it held before.
  config.SetVolumeControl(new RecordingVolume(&first_deleted));
  config.SetVolumeControl(new RecordingVolume(&second_deleted));
  EXPECT_TRUE(first_deleted);
  EXPECT_FALSE(second_deleted);
  // The process's store outlives this test: leave it a volume control that points nowhere here.
  config.SetVolumeControl(new VolumeControl());
  EXPECT_TRUE(second_deleted);
}

}  // namespace
