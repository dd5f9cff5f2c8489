// The change callbacks act on the process's store (OrvelConfiguration::Instance).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/orvel_configuration.h"
#include "config/permissive_mode.h"
#include "platform/cef/sim/log_sink.h"
#include "tests/config/config_test_env.h"

namespace {

using Strings = std::vector<std::string>;

class RecordingVolume : public VolumeControl {
 public:
  explicit RecordingVolume(Strings* calls) : calls_(calls) {}
  bool Mute() override {
    calls_->push_back("Mute");
    return true;
  }
  bool Restore() override {
    calls_->push_back("Restore");
    return true;
  }

 private:
  Strings* calls_;
};

class ConfigChangeCallbacksTest : public ConfigTestEnv {
 protected:
  void SetUp() override {
    ConfigTestEnv::SetUp();
    WriteFile(LocalFile(L"OrvelConfiguration.json"),
              R"({"config": {"baseUrl": "https://exam.example/"}})");
    ASSERT_EQ(config().Init(&client_), 0);
    PermissiveModeFlag()->store(true);
  }
  void TearDown() override {
    config().Init(nullptr);
    ConfigTestEnv::TearDown();
  }
  static OrvelConfiguration& config() { return OrvelConfiguration::Instance(); }
  void SetKeyboardPermissions(bool value) {
    for (const char* key : {"AllowAltTab", "AllowAltKeys", "AllowFunctionKeys", "AllowMenuKeys",
                            "AllowPrintScreen"}) {
      config().SetPermission(key, value);
    }
  }

  RecordingClient client_;
};

TEST_F(ConfigChangeCallbacksTest, OnlyLowerCaseKeysThatChangeFire) {
  config().SetPermission("singlewindow", true);
  config().SetConfig("SingleWindow", "FALSE");  // camel case: no callback registered
  EXPECT_TRUE(client_.calls.empty());
  config().SetPermission("singlewindow", true);

  config().SetConfig("singlewindow", "false");
  config().SetConfig("singlewindow", "false");
  EXPECT_EQ(client_.calls, (Strings{"SetSingleWindow(false)"}));

  cef_sim::ScopedLogCapture capture;
  config().SetConfig("startupurl", "https://exam.example/start");
  config().SetConfig("startupurl", "https://exam.example/start");
  EXPECT_EQ(capture.Count("Start URL changed, Updating Valid URL Prefix Whitelists"), 1u);
}

TEST_F(ConfigChangeCallbacksTest, KeyboardHookFollowsModeAndPermissions) {
  const struct {
    bool permissive;
    bool all_allowed;
    const char* expected;
  } cases[] = {
      {true, true, "CheckKeys(true)"},
      {false, true, "CheckKeys(false)"},
      {false, false, "CheckKeys(true)"},
      {true, false, "CheckKeys(true)"},
  };
  for (const auto& c : cases) {
    SetKeyboardPermissions(c.all_allowed);
    PermissiveModeFlag()->store(c.permissive);
    client_.calls.clear();
    cef_sim::ScopedLogCapture capture;
    OnConfigKeyChanged("AllowAltTab", "ignored");
    EXPECT_EQ(client_.calls, (Strings{c.expected}));
    EXPECT_TRUE(capture.Contains(std::string("Keyboard hook active: [") +
                                 (c.expected == std::string("CheckKeys(true)") ? "true" : "false") +
                                 "] --- Permissive: " + (c.permissive ? "true" : "false") + "]"));
  }
  client_.check_keys_result = false;
  cef_sim::ScopedLogCapture capture;
  OnConfigKeyChanged("allowalttab", "true");
  EXPECT_TRUE(capture.Contains("Failed to set CheckKeys! - Restrictions not in place", 2));
}

TEST_F(ConfigChangeCallbacksTest, SingleWindowNeedsExactTrueAndNoFullPreview) {
  const struct {
    Strings argv;
    const char* value;
    const char* expected;
  } cases[] = {
      {{"OrvelCorvane.exe"}, "true", "SetSingleWindow(true)"},
      {{"OrvelCorvane.exe"}, "TRUE", "SetSingleWindow(false)"},
      {{"OrvelCorvane.exe", "--orvel-url-preview", "--orvel-json-preview"}, "true",
       "SetSingleWindow(false)"},
      {{"OrvelCorvane.exe", "--orvel-url-preview"}, "true", "SetSingleWindow(true)"},
  };
  for (const auto& c : cases) {
    cef_sim::SetGlobalCommandLine(c.argv);
    client_.calls.clear();
    OnConfigKeyChanged("singlewindow", c.value);
    EXPECT_EQ(client_.calls, (Strings{c.expected})) << c.value;
  }
}

TEST_F(ConfigChangeCallbacksTest, OtherKeysOnlyLogOrReachTheVolume) {
  Strings volume_calls;
  config().SetVolumeControl(new RecordingVolume(&volume_calls));
  cef_sim::ScopedLogCapture capture;
  OnConfigKeyChanged("hidetaskbar", "false");
  OnConfigKeyChanged("showwindowmaximized", "false");
  OnConfigKeyChanged("mutevolume", "true");
  OnConfigKeyChanged("mutevolume", "false");
  OnConfigKeyChanged("unmutevolume", "false");
  OnConfigKeyChanged("testexit", "true");
  EXPECT_TRUE(capture.Contains("Change callback fired for key: hidetaskbar : false", 2));
  EXPECT_EQ(client_.calls, (Strings{"SetMaximized(false)"}));
  EXPECT_EQ(volume_calls, (Strings{"Mute", "Restore", "Restore"}));
}

TEST_F(ConfigChangeCallbacksTest, StartAddressRebuildsTheListWithoutGrowingIt) {
  config().SetConfig("updateUrl", "https://update.example/");
  config().SetValidUrlPrefixes({"https://exam.example/app"});
  const Strings expected{"https://exam.example/app", "https://update.example/", "blob:"};
  EXPECT_EQ(config().GetValidUrlPrefixes(), expected);
  config().SetConfig("startupurl", "https://exam.example/app/one");
  config().SetConfig("startupurl", "https://exam.example/app/two");
  EXPECT_EQ(config().GetValidUrlPrefixes(), expected);

  // A list that admits nothing of the page's stays so when it is rebuilt.
  config().SetFromJson(R"({"ValidURLPrefix": [null]})", false);
  config().SetConfig("startupurl", "https://exam.example/app/three");
  EXPECT_EQ(config().GetValidUrlPrefixes(), (Strings{"", "https://update.example/", "blob:"}));
  EXPECT_FALSE(config().IsUrlAllowed("https://exam.example/app"));
  EXPECT_TRUE(config().IsUrlAllowed("https://update.example/setup.exe"));
}

TEST_F(ConfigChangeCallbacksTest, FireCallbacksReplaysPermissionKeysInKeyOrder) {
  PermissiveModeFlag()->store(false);
  SetKeyboardPermissions(false);
  config().SetPermission("showwindowmaximized", true);
  config().SetPermission("singlewindow", true);
  cef_sim::ScopedLogCapture capture;
  config().FireCallbacks();
  EXPECT_EQ(client_.calls,
            (Strings{"CheckKeys(true)", "SetMaximized(true)", "SetSingleWindow(true)"}));
  EXPECT_TRUE(capture.Contains("Calling callback: allowalttab : false", 2));
  EXPECT_TRUE(capture.Contains("Calling callback: hidetaskbar : true", 2));
}

TEST_F(ConfigChangeCallbacksTest, MissingDelegateIsNeverUsed) {
  config().Init(nullptr);
  cef_sim::ScopedLogCapture capture;
  for (const char* key : {"singlewindow", "allowalttab", "showwindowmaximized", "startupurl"}) {
    OnConfigKeyChanged(key, "true");
  }
  EXPECT_TRUE(client_.calls.empty());
  EXPECT_TRUE(capture.Contains("No lockdown delegate, change of singlewindow not applied", 2));
}

}  // namespace
