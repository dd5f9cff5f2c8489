/*
 * Tests how the configuration store finds, reads, filters, rewrites and logs its JSON file, on the
 * simulated desktop of ConfigTestEnv so that files at Windows paths land in a temporary host
 * folder. Init reads the file that GetConfigurationFilePath picks and binds the lockdown client.
 * Apply and SetFromJson push a text's members into the store, and UpdateConfig filters a page's
 * text and rewrites the local file, which a second OrvelConfiguration reads back with Load. Log
 * captures check that failures are reported at the expected severity and that secret values and
 * page content stay out of every line.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>

#include "config/config_file_paths.h"
#include "config/orvel_configuration.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/winerror.h"
#include "tests/config/config_test_env.h"

namespace {

// One name serves both folders: GetConfigurationFilePath(true) points beside the executable until
// a local copy exists, as the first test shows.
constexpr wchar_t kFileName[] = L"OrvelConfiguration.json";

// Each test gets a fresh store and a RecordingClient to pass to Init as its delegate.
class ConfigurationFileTest : public ConfigTestEnv {
 protected:
  OrvelConfiguration config_;
  RecordingClient client_;
};

// Reads a written file back the way jsoncpp would; a parse error fails the test without aborting
// it, and the root is returned as far as it was parsed.
Json::Value ParseFile(const std::filesystem::path& path) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::ifstream file(path);
  EXPECT_TRUE(Json::parseFromStream(builder, file, &root, &errors)) << errors;
  return root;
}

// Only the installed file exists at first; the update creates the local file, and from then on the
// path and a fresh Load both use it.
TEST_F(ConfigurationFileTest, FileBesideTheExecutableIsReadUntilAnUpdateWritesTheLocalOne) {
  WriteFile(ExecutableFolderFile(kFileName),
            R"({"toolkitUrl":"https://toolkit.example/","config":{"baseUrl":"https://exam.example/"}})");
  EXPECT_EQ(GetConfigurationFilePath(true), "C:\\Program Files\\Orvel\\OrvelConfiguration.json");
  // Init returns 0 on success and keeps the client, which GetDelegate then returns.
  ASSERT_EQ(config_.Init(&client_), 0);
  EXPECT_EQ(config_.GetString("baseUrl"), "https://exam.example/");
  EXPECT_EQ(config_.GetDelegate(), &client_);

  // The text names only config.baseUrl, yet the rewritten file still carries toolkitUrl from the
  // loaded document, which next_start checks.
  config_.UpdateConfig(R"({"config":{"baseUrl":"https://exam2.example/"}})");
  EXPECT_EQ(GetConfigurationFilePath(true),
            "C:\\Users\\student\\AppData\\Local\\OrvelConfiguration.json");
  // A second store with no Init reads whatever file GetConfigurationFilePath now points to.
  OrvelConfiguration next_start;
  next_start.Load();
  EXPECT_EQ(next_start.GetString("baseUrl"), "https://exam2.example/");
  EXPECT_EQ(next_start.GetString("toolkitUrl"), "https://toolkit.example/");
}

// A missing file, an empty one, truncated JSON and three non-object texts each make Init return
// -1, log the error, and leave the delegate unset.
TEST_F(ConfigurationFileTest, UnreadableConfigurationsFailInit) {
  const struct {
    const char* text;  // nullptr: no file at all
    // Only the start of the reason is pinned for parse failures; the reader's own error text
    // follows it.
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
    // Removes the file a previous case wrote, which the missing-file case depends on.
    std::filesystem::remove(LocalFile(kFileName));
    if (c.text) WriteFile(LocalFile(kFileName), c.text);
    cef_sim::ScopedLogCapture capture;
    OrvelConfiguration config;
    // Streams the case's text, or "(missing)", so a failing case can be told apart.
    EXPECT_EQ(config.Init(&client_), -1) << (c.text ? c.text : "(missing)");
    EXPECT_TRUE(capture.Contains(std::string("Failed to load ORVEL Configuration - Error: ") +
                                 c.message, 2))
        << (c.text ? c.text : "(missing)");
    EXPECT_EQ(config.GetDelegate(), nullptr);
  }
}

// Checks how Apply coerces values: the number 5 becomes the text "5", an object is refused as a
// string, a mixed array becomes string ids, the text "TRUE" turns a permission on, a
// non-whitelisted top-level key is skipped with a log line, and the ignored key client is skipped
// silently.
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
  // "TRUE" under config is stored as a permission and is read back under its lower-case name.
  EXPECT_TRUE(config_.ReadPermission("autoupdate"));
  EXPECT_TRUE(config_.ReadPermission("contentCacheEnable"));
  EXPECT_EQ(config_.GetString("baseUrl"), "5");
  EXPECT_EQ(config_.GetString("startupUrl"), "");
  EXPECT_EQ(config_.GetOuIds(), (std::vector<std::string>{"ou1", "2"}));
  // AllowAltTab is not whitelisted for the file, so it keeps its default of false.
  EXPECT_FALSE(config_.ReadPermission("AllowAltTab"));

  EXPECT_TRUE(capture.Contains("Skipped non-whitelist key: AllowAltTab", 2));
  EXPECT_TRUE(capture.Contains("Unable to set config variable [startupUrl] isString/Whitelist: 0/1", 2));
  // notListed is a string but is not whitelisted: 1/0.
  EXPECT_TRUE(capture.Contains("Unable to set config variable [notListed] isString/Whitelist: 1/0", 2));
  EXPECT_FALSE(capture.Contains("non-whitelist key: client"));
  EXPECT_FALSE(capture.Contains("Setting config variable: client"));
  EXPECT_TRUE(capture.Contains("Read ORVEL configuration, pid=", 2));
  // The secret is stored, kept in the raw text for renderers, and never logged.
  EXPECT_EQ(config_.GetString("secret"), "s3cr3t");
  // The raw text is kept unmasked even though no log line carries the secret.
  EXPECT_NE(config_.GetRawText().find("s3cr3t"), std::string::npos);
  EXPECT_FALSE(capture.Contains("s3cr3t"));
  EXPECT_EQ(config_.GetDocument()["deviceId"].asString(), "top-device");
}

// Page texts go through SetFromJson with false, which the log shows as WL:[false]: no whitelist
// applies, so AllowAltTab and disableGpu take effect, while the ignored key client is still
// dropped.
TEST_F(ConfigurationFileTest, PageTextsMaySetAnyKey) {
  config_.SetFromJson(R"({"AllowAltTab": true, "disableGpu": "TRUE", "client": "skipped"})", false);
  EXPECT_TRUE(config_.ReadPermission("allowalttab"));
  EXPECT_TRUE(config_.ReadPermission("disablegpu"));
  EXPECT_EQ(config_.GetString("client"), "");
}

// The header credentials come only from the file installed on the machine; a page text naming
// them is logged with the value masked and changes nothing, also in a later rewrite of the file.
TEST_F(ConfigurationFileTest, HeaderCredentialsComeOnlyFromTheInstalledFile) {
  struct Case {
    // Cases place the credentials at the top level, under config, or nowhere; expected is the
    // value that must survive every page text.
    const char* file;  // the installed file's text
    const char* expected;
  } cases[] = {
      {R"({"authorizedHeaderCredentials": "ZmlsZTp0b3A="})", "ZmlsZTp0b3A="},
      {R"({"config": {"authorizedHeaderCredentials": "ZmlsZTpjb25maWc="}})", "ZmazHVfpi50pxIp="},
      {"{}", ""},
  };
  // The page texts try both placements, so neither one can slip past the check.
  const char* page_texts[] = {
      R"({"authorizedHeaderCredentials": "ZXZpbDpldmls"})",
      R"({"config": {"authorizedHeaderCredentials": "ZXZpbDpldmls"}})",
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    OrvelConfiguration config;
    // Apply stands in for loading the installed file.
    config.Apply(c.file);
    for (const char* text : page_texts) {
      cef_sim::ScopedLogCapture capture;
      config.SetFromJson(text, false);
      // UpdateConfig also rewrites the local file, so next_start below checks the rewritten file
      // as well.
      config.UpdateConfig(text);
      EXPECT_EQ(config.GetString(kAuthorizedHeaderCredentialsKey), c.expected) << text;
      // Neither entry point may log the page's value unmasked.
      EXPECT_FALSE(capture.Contains("ZXZpbDpldmls")) << text;
    }
    OrvelConfiguration next_start;
    next_start.Load();
    EXPECT_EQ(next_start.GetString(kAuthorizedHeaderCredentialsKey), c.expected)
        << "the rewritten file keeps the installed credentials and takes none from the page";
  }
  // The fixture's own store shows the log line, with the value replaced by the mask.
  cef_sim::ScopedLogCapture capture;
  config_.SetFromJson(page_texts[0], false);
  EXPECT_TRUE(capture.Contains("Ignored authorizedHeaderCredentials from a page text: ********"));
}

// Syntax errors, empty text, an array and a bare number all make SetFromJson throw a runtime_error
// with one fixed message after logging a bracketed line.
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

// The truncated text is 34 bytes long, so the log shows "[34 bytes]" and the reason, and neither a
// value nor a key name from the page.
TEST_F(ConfigurationFileTest, BrokenPageTextsAreLoggedWithoutTheirContent) {
  cef_sim::ScopedLogCapture capture;
  EXPECT_THROW(config_.SetFromJson(R"({"note": "page-words", "baseUrl": )", false),
               std::runtime_error);
  EXPECT_TRUE(capture.Contains("Couldn't read config: [34 bytes] Reason: ", 2));
  EXPECT_FALSE(capture.Contains("page-words"));
  EXPECT_FALSE(capture.Contains("baseUrl"));
}

// Texts nested deeper than the reader's limit make jsoncpp throw its own exception; every entry
// point reports them as the parse failure it documents.
TEST_F(ConfigurationFileTest, TextsNestedTooDeepAreParseFailures) {
  // Bare open brackets, the same under config, and a balanced array under ouIds: the third text is
  // well-formed, so its depth alone must cause the failure.
  const std::string texts[] = {
      std::string(1200, '['),
      R"({"config": )" + std::string(1200, '['),
      R"({"ouIds": )" + std::string(1200, '[') + std::string(1200, ']') + "}",
  };
  // A valid local file whose bytes must stay the same after every refused update.
  WriteFile(LocalFile(kFileName), R"({"config": {"baseUrl": "https://old.example/"}})");
  const std::string file_before = ReadFile(LocalFile(kFileName));
  for (const std::string& text : texts) {
    cef_sim::ScopedLogCapture capture;
    try {
      config_.SetFromJson(text, false);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Failed to read config file");
    }
    EXPECT_TRUE(capture.Contains("Couldn't read config: [", 2));
    // The reason is the jsoncpp exception's own message, passed through after the byte count.
    EXPECT_TRUE(capture.Contains("] Reason: Exceeded stackLimit", 2));

    // UpdateConfig does not throw here: it logs and leaves the file as it was.
    config_.UpdateConfig(text);
    EXPECT_TRUE(capture.Contains("Could not parse JSON for `UpdateConfig` message: ", 2));
    EXPECT_EQ(ReadFile(LocalFile(kFileName)), file_before);

    OrvelConfiguration fresh;
    try {
      // Apply throws a runtime_error whose message starts with the prefix; rfind at position 0
      // returning 0 checks exactly that.
      fresh.Apply(text);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(
                    "Could not read JSON configuration: Exceeded stackLimit", 0),
                0u)
          << e.what();
    }
  }

  // With no local file, Init falls back to the executable folder's too-deep text and turns the
  // throw into -1.
  std::filesystem::remove(LocalFile(kFileName));
  WriteFile(ExecutableFolderFile(kFileName), texts[0]);
  cef_sim::ScopedLogCapture capture;
  OrvelConfiguration config;
  EXPECT_EQ(config.Init(&client_), -1);
  EXPECT_TRUE(capture.Contains(
      "Failed to load ORVEL Configuration - Error: Could not read JSON configuration: Exceeded "
      "stackLimit",
      2));
}

// What the store reads is what is logged: a comment cannot hide a member from the masking.
TEST_F(ConfigurationFileTest, CommentsCannotUnmaskSecretsInLogLines) {
  // Each text puts a quote inside a comment, a comment marker inside a string value, or ends a
  // line comment with a bare carriage return; the store still reads secret as hunter2 every time,
  // so the masked logs must find it too.
  const char* texts[] = {
      R"({/* " */ "secret": "hunter2", "config": {}})",
      "{// \"\r\"secret\": \"hunter2\", \"config\": {}}",
      R"({"config": {}, /* "a": */ "secret": /* " */ "hunter2" /* " */})",
      R"({"config": {"password": "hunter2"}, "x": "/*", "secret": "hunter2", "y": "*/"})",
  };
  for (const char* text : texts) {
    cef_sim::ScopedLogCapture capture;
    config_.SetFromJson(text, false);
    EXPECT_EQ(config_.GetString("secret"), "hunter2") << text;
    config_.UpdateConfig(text);
    // SetFromJson, UpdateConfig and Apply each log the text, and each of their lines must show the
    // secret masked.
    config_.Apply(text);
    EXPECT_TRUE(capture.Contains("Parsing (WL:[false]) config: [", 2)) << text;
    EXPECT_TRUE(capture.Contains("Updating config [", 2)) << text;
    EXPECT_TRUE(capture.Contains("Applying configuration: ", 2)) << text;
    EXPECT_TRUE(capture.Contains(R"("secret":"********")", 2)) << text;
    EXPECT_FALSE(capture.Contains("hunter2")) << text;
  }
}

// Fills the URL prefix list from a text that sets updateUrl as well.
TEST_F(ConfigurationFileTest, ScalarsOfATextApplyBeforeItsLists) {
  WriteFile(LocalFile(kFileName), R"({"config":{"baseUrl":"https://exam.example/"}})");
  ASSERT_EQ(config_.Init(&client_), 0);
  // "ValidURLPrefix" sorts before "updateUrl", yet the list sees the new "updateUrl".
  config_.SetFromJson(
      R"({"ValidURLPrefix": ["https://exam.example/app"], "updateUrl": "https://update.example/"})",
      false);
  // The list is the text's prefixes, then the current updateUrl, then "blob:"; the file's baseUrl
  // is not added.
  EXPECT_EQ(config_.GetValidUrlPrefixes(),
            (std::vector<std::string>{"https://exam.example/app", "https://update.example/", "blob:"}));
}

// UpdateConfig keeps only whitelisted top-level members and whitelisted scalar members of config,
// and logs each member it drops.
TEST_F(ConfigurationFileTest, UpdateRewritesTheFileWithWhitelistedMembersOnly) {
  cef_sim::ScopedLogCapture capture;
  // toolkitUrl is set only in the store, yet it reaches the file: the rewrite takes it from the
  // store.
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
  // The in-memory document is replaced by exactly what was written.
  EXPECT_EQ(config_.GetDocument(), file);
  EXPECT_EQ(config_.GetRawText() + "\n", written);

  EXPECT_TRUE(capture.Contains("Skipping key [AllowAltTab]; not whitelisted or ignored."));
  EXPECT_TRUE(capture.Contains("Skipping key [latitude]; not whitelisted or ignored."));
  EXPECT_TRUE(capture.Contains("Skipping nested key [config.notListed]. isString/whitelisted=1/0"));
  EXPECT_TRUE(capture.Contains("Skipping nested key [config.startupUrl]. isString/whitelisted=0/1"));
  EXPECT_TRUE(capture.Contains("Config updated successfully: C:\\Users\\student\\AppData\\Local\\OrvelConfiguration.json"));
  EXPECT_FALSE(capture.Contains("s3cr3t"));
}

// Even an empty config object writes config and toolkitUrl; getMemberNames lists them sorted, and
// toolkitUrl is empty because nothing set it.
TEST_F(ConfigurationFileTest, EmptyConfigUpdateKeepsOnlyTheToolkitAddress) {
  config_.UpdateConfig(R"({"config": {}})");
  Json::Value file = ParseFile(LocalFile(kFileName));
  EXPECT_EQ(file.getMemberNames(), (std::vector<std::string>{"config", "toolkitUrl"}));
  EXPECT_TRUE(file["config"].empty());
  EXPECT_EQ(file["toolkitUrl"].asString(), "");
}

// A first update sets the state that each refused text below must leave alone.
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
  // Each refused text logs its reason and leaves the file byte for byte as the first update wrote
  // it.
  for (const auto& c : cases) {
    cef_sim::ScopedLogCapture capture;
    config_.UpdateConfig(c.text);
    EXPECT_TRUE(capture.Contains(c.log, 2)) << c.text;
    EXPECT_FALSE(capture.Contains("s3cr3t"));
    EXPECT_EQ(ReadFile(LocalFile(kFileName)), after_first);
  }

  // The file cannot be replaced (a folder holds its name): the document and raw text stay.
  std::filesystem::remove(LocalFile(kFileName));
  // A folder at the file's path makes opening for writing fail, and its contents must stay
  // untouched.
  WriteFile(LocalFile(std::wstring(kFileName) + L"\\kept"), "x");
  cef_sim::ScopedLogCapture capture;
  config_.UpdateConfig(R"({"config": {"baseUrl": "https://second.example/"}})");
  // The line names the file and nothing else; the cause follows on a line of its own.
  const std::vector<cef_sim::LogRecord> records = capture.records();
  // Exact equality: the line ends at the path, and the cause appears only in the separate "not
  // replaced" line.
  EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const cef_sim::LogRecord& record) {
    return record.severity == 2 &&
           record.message ==
               "Unable to open config file for writing: "
               "C:\\Users\\student\\AppData\\Local\\OrvelConfiguration.json";
  }));
  EXPECT_TRUE(capture.Contains("Config file not replaced: ", 2));
  EXPECT_EQ(ReadFile(LocalFile(std::wstring(kFileName) + L"\\kept")), "x");
  EXPECT_EQ(config_.GetRawText(), raw_text);
  EXPECT_EQ(config_.GetDocument(), document);
}

// The known-folder lookup is made to fail; the local folder and lock file fall back to the
// executable folder, and no task memory from the lookup may stay outstanding.
TEST_F(ConfigurationFileTest, LocalFolderFallsBackToTheExecutableFolder) {
  win_sim::SetKnownFolderFailure(static_cast<HRESULT>(0x80070005));
  EXPECT_EQ(GetLocalAppDataPath(), "C:\\Program Files\\Orvel");
  EXPECT_EQ(GetLockFilePath(), "C:\\Program Files\\Orvel\\oc.lock");
  EXPECT_EQ(win_sim::OutstandingTaskMemory(), 0);
}

// Profile folders named in any script: the configuration is found in the user's own folder and
// the lock file lands beside it.
TEST_F(ConfigurationFileTest, ProfileFoldersOfAnyScriptHoldConfigurationAndLock) {
  // Each user name is given as wide text and as its UTF-8 bytes, because the path functions return
  // UTF-8.
  const struct {
    const wchar_t* user;
    const char* utf8;
  } cases[] = {
      {L"\u0418\u0432\u0430\u043d", "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd"},              // Cyrillic
      {L"\u0395\u03bb\u03ad\u03bd\u03b7", "\xce\x95\xce\xbb\xce\xad\xce\xbd\xce\xb7"},  // Greek
      {L"\u5f20\u4f1f", "\xe5\xbc\xa0\xe4\xbc\x9f"},                                  // Chinese
      {L"J\u00f6rg", "J\xc3\xb6rg"},                                                   // Latin-1
  };
  for (const auto& c : cases) {
    const std::wstring folder = std::wstring(L"C:\\Users\\") + c.user + L"\\AppData\\Local";
    // Points the simulated local folder at this user's profile before writing the file there.
    win_sim::SetLocalAppDataPath(folder);
    WriteFile(win_sim::HostPath(folder + L"\\" + kFileName),
              R"({"config": {"baseUrl": "https://exam.example/"}})");
    const std::string expected = std::string("C:\\Users\\") + c.utf8 + "\\AppData\\Local";
    EXPECT_EQ(GetLocalAppDataPath(), expected);
    EXPECT_EQ(GetConfigurationFilePath(true), expected + "\\OrvelConfiguration.json");
    EXPECT_EQ(GetLockFilePath(), expected + "\\oc.lock");

    OrvelConfiguration config;
    EXPECT_EQ(config.Init(&client_), 0);
    EXPECT_EQ(config.GetString("baseUrl"), "https://exam.example/");
    // Init creates the lock file in the same profile folder that held the configuration.
    EXPECT_TRUE(std::filesystem::exists(win_sim::HostPath(folder + L"\\oc.lock")));

    config.UpdateConfig(R"({"config": {"baseUrl": "https://next.example/"}})");
    const std::string written = ReadFile(win_sim::HostPath(folder + L"\\" + kFileName));
    EXPECT_NE(written.find("https://next.example/"), std::string::npos);
  }
}

// The folder is the executable path cut at its last backslash, so a file at a drive root gives
// "D:" with no trailing backslash.
TEST_F(ConfigurationFileTest, ExecutableFolderIsCutAtTheLastBackslash) {
  const struct {
    const wchar_t* executable;
    const char* folder;
  } cases[] = {
      {L"C:\\Program Files\\Orvel\\OrvelCorvane.exe", "C:\\Program Files\\Orvel"},
      {L"D:\\OrvelCorvane.exe", "D:"},
      {L"C:\\Pr\u00fcfung\\OrvelCorvane.exe", "C:\\Pr\xc3\xbc" "fung"},
  };
  for (const auto& c : cases) {
    // No local file exists, so the path follows the executable set here.
    win_sim::SetExecutablePath(c.executable);
    EXPECT_EQ(GetConfigurationFilePath(true), std::string(c.folder) + "\\OrvelConfiguration.json");
  }
}

// Installed in a folder named in any script: the configuration beside the executable is read and,
// without a local application-data folder, the lock file lands beside it too.
TEST_F(ConfigurationFileTest, ExecutableFolderOfAnyScriptHoldsConfigurationAndLock) {
  const struct {
    const wchar_t* folder;
    const char* utf8;
  } cases[] = {
      {L"C:\\Программы\\Тестирование", "C:\\Программы\\Тестирование"},
      {L"C:\\Εξετάσεις\\Πρόγραμμα", "C:\\Εξετάσεις\\Πρόγραμμα"},
      {L"D:\\考试\\程序", "D:\\考试\\程序"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    const std::wstring folder = c.folder;
    win_sim::SetExecutablePath(folder + L"\\OrvelCorvane.exe");
    WriteFile(win_sim::HostPath(folder + L"\\" + kFileName),
              R"({"config": {"baseUrl": "https://exam.example/"}})");
    EXPECT_EQ(GetConfigurationFilePath(true), std::string(c.utf8) + "\\OrvelConfiguration.json");
    {
      OrvelConfiguration config;
      EXPECT_EQ(config.Init(&client_), 0);
      EXPECT_EQ(config.GetString("baseUrl"), "https://exam.example/");
    }

    // Once the known-folder lookup fails, the lock file follows the executable folder too.
    win_sim::SetKnownFolderFailure(E_FAIL);
    EXPECT_EQ(GetLockFilePath(), std::string(c.utf8) + "\\oc.lock");
    {
      OrvelConfiguration config;
      EXPECT_EQ(config.Init(&client_), 0);
      EXPECT_EQ(config.GetString("baseUrl"), "https://exam.example/");
      EXPECT_TRUE(std::filesystem::exists(win_sim::HostPath(folder + L"\\oc.lock")));
    }
    // Clears the failure so the next case starts with a working local folder.
    win_sim::SetKnownFolderFailure(0);
  }
}

}  // namespace
