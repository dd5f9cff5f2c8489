#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>

#include "config/config_file_paths.h"
#include "config/orvel_configuration.h"
#include "platform/cef/sim/log_sink.h"
#include "tests/config/config_test_env.h"

namespace {

constexpr wchar_t kFileName[] = L"OrvelConfiguration.json";

class ConfigurationFileTest : public ConfigTestEnv {
 protected:
  OrvelConfiguration config_;
  RecordingClient client_;
};

Json::Value ParseFile(const std::filesystem::path& path) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::ifstream file(path);
  EXPECT_TRUE(Json::parseFromStream(builder, file, &root, &errors)) << errors;
  return root;
}

TEST_F(ConfigurationFileTest, FileBesideTheExecutableIsReadUntilAnUpdateWritesTheLocalOne) {
  WriteFile(ExecutableFolderFile(kFileName),
            R"({"toolkitUrl":"https://toolkit.example/","config":{"baseUrl":"https://exam.example/"}})");
  EXPECT_EQ(GetConfigurationFilePath(true), "C:\\Program Files\\Orvel\\OrvelConfiguration.json");
  ASSERT_EQ(config_.Init(&client_), 0);
  EXPECT_EQ(config_.GetString("baseUrl"), "https://exam.example/");
  EXPECT_EQ(config_.GetDelegate(), &client_);

  config_.UpdateConfig(R"({"config":{"baseUrl":"https://exam2.example/"}})");
  EXPECT_EQ(GetConfigurationFilePath(true),
            "C:\\Users\\student\\AppData\\Local\\OrvelConfiguration.json");
  OrvelConfiguration next_start;
  next_start.Load();
  EXPECT_EQ(next_start.GetString("baseUrl"), "https://exam2.example/");
  EXPECT_EQ(next_start.GetString("toolkitUrl"), "https://toolkit.example/");
}

TEST_F(ConfigurationFileTest, UnreadableConfigurationsFailInit) {
  const struct {
    const char* text;  // nullptr: no file at all
    const char* message;
  } cases[] = {
      {nullptr, "Could not read JSON configuration: "},
      {"", "Could not read JSON configuration: "},
      {"{\"config\": ", "Could not read JSON configuration: "},
      {"[1, 2]", "Could not read JSON configuration: The configuration is not a JSON object"},
      {"null", "Could not read JSON configuration: The configuration is not a JSON object"},
      {"\"text\"", "Could not read JSON configuration: The configuration is not a JSON object"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(LocalFile(kFileName));
    if (c.text) WriteFile(LocalFile(kFileName), c.text);
    cef_sim::ScopedLogCapture capture;
    OrvelConfiguration config;
    EXPECT_EQ(config.Init(&client_), -1) << (c.text ? c.text : "(missing)");
    EXPECT_TRUE(capture.Contains(std::string("Failed to load ORVEL Configuration - Error: ") +
                                 c.message, 2))
        << (c.text ? c.text : "(missing)");
    EXPECT_EQ(config.GetDelegate(), nullptr);
  }
}

TEST_F(ConfigurationFileTest, FileMembersAreAppliedInNameOrder) {
  cef_sim::ScopedLogCapture capture;
  config_.Apply(R"({
    "deviceId": "top-device", "updateDate": "2026-01-02",
    "config": {"deviceId": "nested-device", "updateDate": "2025-12-31", "autoUpdate": "TRUE",
               "baseUrl": 5, "startupUrl": {"nested": true}, "notListed": "x",
               "contentCacheEnable": true},
    "AllowAltTab": true, "client": {"ignored": 1}, "ouIds": ["ou1", 2], "secret": "s3cr3t"
  })");
  // "config" sorts before "deviceId" and "updateDate": the top-level values win.
  EXPECT_EQ(config_.GetString("deviceId"), "top-device");
  EXPECT_EQ(config_.GetString("updateDate"), "2026-01-02");
  EXPECT_TRUE(config_.ReadPermission("autoupdate"));
  EXPECT_TRUE(config_.ReadPermission("contentCacheEnable"));
  EXPECT_EQ(config_.GetString("baseUrl"), "5");
  EXPECT_EQ(config_.GetString("startupUrl"), "");
  EXPECT_EQ(config_.GetOuIds(), (std::vector<std::string>{"ou1", "2"}));
  EXPECT_FALSE(config_.ReadPermission("AllowAltTab"));

  EXPECT_TRUE(capture.Contains("Skipped non-whitelist key: AllowAltTab", 2));
  EXPECT_TRUE(capture.Contains("Unable to set config variable [startupUrl] isString/Whitelist: 0/1", 2));
  EXPECT_TRUE(capture.Contains("Unable to set config variable [notListed] isString/Whitelist: 1/0", 2));
  EXPECT_FALSE(capture.Contains("non-whitelist key: client"));
  EXPECT_FALSE(capture.Contains("Setting config variable: client"));
  EXPECT_TRUE(capture.Contains("Read ORVEL configuration, pid=", 2));
  // The secret is stored, kept in the raw text for renderers, and never logged.
  EXPECT_EQ(config_.GetString("secret"), "s3cr3t");
  EXPECT_NE(config_.GetRawText().find("s3cr3t"), std::string::npos);
  EXPECT_FALSE(capture.Contains("s3cr3t"));
  EXPECT_EQ(config_.GetDocument()["deviceId"].asString(), "top-device");
}

TEST_F(ConfigurationFileTest, PageTextsMaySetAnyKey) {
  config_.SetFromJson(R"({"AllowAltTab": true, "disableGpu": "TRUE", "client": "skipped"})", false);
  EXPECT_TRUE(config_.ReadPermission("allowalttab"));
  EXPECT_TRUE(config_.ReadPermission("disablegpu"));
  EXPECT_EQ(config_.GetString("client"), "");
}

TEST_F(ConfigurationFileTest, BrokenPageTextsThrowTheDocumentedError) {
  for (const char* text : {"{broken", "", "[\"secret\", 1]", "17"}) {
    cef_sim::ScopedLogCapture capture;
    try {
      config_.SetFromJson(text, false);
      ADD_FAILURE() << "no exception for " << text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Failed to read config file");
    }
    EXPECT_TRUE(capture.Contains("Couldn't read config: [", 2)) << text;
  }
}

TEST_F(ConfigurationFileTest, ScalarsOfATextApplyBeforeItsLists) {
  WriteFile(LocalFile(kFileName), R"({"config":{"baseUrl":"https://exam.example/"}})");
  ASSERT_EQ(config_.Init(&client_), 0);
  // "ValidURLPrefix" sorts before "updateUrl", yet the list sees the new "updateUrl".
  config_.SetFromJson(
      R"({"ValidURLPrefix": ["https://exam.example/app"], "updateUrl": "https://update.example/"})",
      false);
  EXPECT_EQ(config_.GetValidUrlPrefixes(),
            (std::vector<std::string>{"https://exam.example/app", "https://update.example/", "blob:"}));
}

TEST_F(ConfigurationFileTest, UpdateRewritesTheFileWithWhitelistedMembersOnly) {
  cef_sim::ScopedLogCapture capture;
  config_.SetConfig("toolkitUrl", "https://toolkit.example/");
  config_.UpdateConfig(R"({
    "config": {"autoUpdate": true, "baseUrl": "https://exam.example/", "schoolId": 12,
               "notListed": "x", "startupUrl": ["a"]},
    "AllowAltTab": true, "ouIds": ["a", "b"], "secret": "s3cr3t", "latitude": 1.5
  })");

  const std::string written = ReadFile(LocalFile(kFileName));
  EXPECT_EQ(written.back(), '\n');
  Json::Value file = ParseFile(LocalFile(kFileName));
  EXPECT_EQ(file["toolkitUrl"].asString(), "https://toolkit.example/");
  EXPECT_EQ(file["config"]["baseUrl"].asString(), "https://exam.example/");
  EXPECT_TRUE(file["config"]["autoUpdate"].asBool());  // scalars of every kind are kept
  EXPECT_EQ(file["config"]["schoolId"].asInt(), 12);
  EXPECT_FALSE(file["config"].isMember("notListed"));
  EXPECT_FALSE(file["config"].isMember("startupUrl"));
  EXPECT_EQ(file["ouIds"].size(), 2u);
  EXPECT_EQ(file["secret"].asString(), "s3cr3t");
  EXPECT_FALSE(file.isMember("AllowAltTab"));
  EXPECT_FALSE(file.isMember("latitude"));
  EXPECT_EQ(config_.GetDocument(), file);
  EXPECT_EQ(config_.GetRawText() + "\n", written);

  EXPECT_TRUE(capture.Contains("Skipping key [AllowAltTab]; not whitelisted or ignored."));
  EXPECT_TRUE(capture.Contains("Skipping key [latitude]; not whitelisted or ignored."));
  EXPECT_TRUE(capture.Contains("Skipping nested key [config.notListed]. isString/whitelisted=1/0"));
  EXPECT_TRUE(capture.Contains("Skipping nested key [config.startupUrl]. isString/whitelisted=0/1"));
  EXPECT_TRUE(capture.Contains("Config updated successfully: C:\\Users\\student\\AppData\\Local\\OrvelConfiguration.json"));
  EXPECT_FALSE(capture.Contains("s3cr3t"));
}

TEST_F(ConfigurationFileTest, EmptyConfigUpdateKeepsOnlyTheToolkitAddress) {
  config_.UpdateConfig(R"({"config": {}})");
  Json::Value file = ParseFile(LocalFile(kFileName));
  EXPECT_EQ(file.getMemberNames(), (std::vector<std::string>{"config", "toolkitUrl"}));
  EXPECT_TRUE(file["config"].empty());
  EXPECT_EQ(file["toolkitUrl"].asString(), "");
}

TEST_F(ConfigurationFileTest, RefusedUpdatesLeaveFileAndStateAlone) {
  const std::string original = "{\"config\": {\"baseUrl\": \"https://old.example/\"}}\n";
  WriteFile(LocalFile(kFileName), original);
  config_.UpdateConfig(R"({"config": {"baseUrl": "https://first.example/"}})");
  const std::string after_first = ReadFile(LocalFile(kFileName));
  const std::string raw_text = config_.GetRawText();
  const Json::Value document = config_.GetDocument();

  const struct {
    const char* text;
    const char* log;
  } cases[] = {
      {"{broken", "Could not parse JSON for `UpdateConfig` message: {broken. Error: "},
      {R"({"secret": "s3cr3t"})", "Received updateConfig message without a valid `config` object: "},
      {R"({"config": "text"})", "Received updateConfig message without a valid `config` object: "},
      {"[1]", "Received updateConfig message without a valid `config` object: [1]"},
  };
  for (const auto& c : cases) {
    cef_sim::ScopedLogCapture capture;
    config_.UpdateConfig(c.text);
    EXPECT_TRUE(capture.Contains(c.log, 2)) << c.text;
    EXPECT_FALSE(capture.Contains("s3cr3t"));
    EXPECT_EQ(ReadFile(LocalFile(kFileName)), after_first);
  }

  // The file cannot be replaced: the old one stays whole, and so do the document and raw text.
  std::filesystem::create_directories(
      LocalFile(std::wstring(kFileName) + L".tmp-" + std::to_wstring(getpid())));
  cef_sim::ScopedLogCapture capture;
  config_.UpdateConfig(R"({"config": {"baseUrl": "https://second.example/"}})");
  // The line names the file and nothing else; the cause follows on a line of its own.
  const std::vector<cef_sim::LogRecord> records = capture.records();
  EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const cef_sim::LogRecord& record) {
    return record.severity == 2 &&
           record.message ==
               "Unable to open config file for writing: "
               "C:\\Users\\student\\AppData\\Local\\OrvelConfiguration.json";
  }));
  EXPECT_TRUE(capture.Contains("Config file not replaced: ", 2));
  EXPECT_EQ(ReadFile(LocalFile(kFileName)), after_first);
  EXPECT_EQ(config_.GetRawText(), raw_text);
  EXPECT_EQ(config_.GetDocument(), document);
}

TEST_F(ConfigurationFileTest, LocalFolderFallsBackToTheExecutableFolder) {
  win_sim::SetKnownFolderFailure(static_cast<HRESULT>(0x80070005));
  EXPECT_EQ(GetLocalAppDataPath(), "C:\\Program Files\\Orvel");
  EXPECT_EQ(GetLockFilePath(), "C:\\Program Files\\Orvel/oc.lock");
  EXPECT_EQ(win_sim::OutstandingTaskMemory(), 0);
}

TEST_F(ConfigurationFileTest, ExecutableFolderIsCutAtTheLastBackslash) {
  const struct {
    const wchar_t* executable;
    const char* folder;
  } cases[] = {
      {L"C:\\Program Files\\Orvel\\OrvelCorvane.exe", "C:\\Program Files\\Orvel"},
      {L"D:\\OrvelCorvane.exe", "D:"},
      // Narrowed to the ANSI code page (UTF-8 here): the text keeps at most one byte per wide
      // character, so only the file name's end is cut.
      {L"C:\\Pr\u00fcfung\\OrvelCorvane.exe", "C:\\Pr\xc3\xbc" "fung"},
  };
  for (const auto& c : cases) {
    win_sim::SetExecutablePath(c.executable);
    EXPECT_EQ(GetConfigurationFilePath(true), std::string(c.folder) + "\\OrvelConfiguration.json");
  }
}

}  // namespace
