/*
 * Tests that GetSettings gives each client a fresh, empty profile folder under the system's
 * temporary folder and that the folder is deleted with the client. A second call, or a temporary
 * folder that cannot hold a new folder, raises an error and logs it. ScopedTempFolder redirects
 * TMPDIR so the client and fs::temp_directory_path both resolve to the chosen folder. A non-ASCII
 * parent folder must survive the UTF-8 round trip through the cache path.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "lockdown/orvel_cef_client.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/log_sink.h"
#include "shell/file_util.h"
#include "tests/support/null_cef_client.h"

namespace {

namespace fs = boost::filesystem;

// Points the system's temporary folder somewhere else while it lives.
class ScopedTempFolder {
 public:
  // Remembers any earlier TMPDIR before overwriting it, so the destructor can put back exactly
  // what was there.
  explicit ScopedTempFolder(const std::string& path) {
    if (const char* old = getenv("TMPDIR"))
      old_ = old;
    setenv("TMPDIR", path.c_str(), 1);
  }
  ~ScopedTempFolder() {
    // With no earlier value the variable is removed, not set to an empty string, which would point
    // the temporary folder somewhere else.
    if (old_) {
      setenv("TMPDIR", old_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  // Empty when TMPDIR was unset at construction.
  std::optional<std::string> old_;
};

// Both the thrown runtime_error and an error-level log line with the same text are required. A
// call that returns normally is recorded as a non-fatal failure, so the log check still runs.
void ExpectFailure(OrvelCefClient& client) {
  cef_sim::ScopedLogCapture capture;
  try {
    client.GetSettings();
    ADD_FAILURE() << "no error raised";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Failed to create a temporary directory!");
  }
  EXPECT_TRUE(
      capture.Contains("Failed to create a temporary directory!", cef_logging::LOGGING_ERROR));
}

TEST(GetSettingsTest, EveryRunStartsFromAFreshEmptyProfile) {
  std::string root;
  {
    NullCefClient client;
    const CefSettings settings = client.GetSettings();
    root = settings.root_cache_path.ToString();
    EXPECT_TRUE(settings.cache_path.empty());
    EXPECT_EQ(settings.log_severity, LOGSEVERITY_WARNING);
    EXPECT_EQ(settings.multi_threaded_message_loop, 0);
    EXPECT_EQ(settings.no_sandbox, 0);
    const fs::path folder = client::PathFromUtf8(root);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    // rfind from position 0 only matches at the start, so this is a prefix test on the folder's
    // name.
    EXPECT_EQ(folder.filename().string().rfind("scoped_dir", 0), 0u) << root;
    EXPECT_EQ(folder.parent_path(), fs::temp_directory_path());

    // One folder per client: a second call fails and keeps the first folder.
    ExpectFailure(client);
    EXPECT_TRUE(fs::is_directory(folder));
  }
  EXPECT_FALSE(fs::exists(client::PathFromUtf8(root)));  // deleted with the client
}

TEST(GetSettingsTest, TemporaryFolderThatCannotBeMadeIsAnError) {
  // unique_path replaces each % with a random hex digit. The folder is never created, so no
  // profile can be made inside it.
  const fs::path missing = fs::temp_directory_path() / fs::unique_path("orvel-missing-%%%%%%");
  ScopedTempFolder temp(missing.string());
  NullCefClient client;
  ExpectFailure(client);
  // A failed creation must leave the client without a cache folder.
  EXPECT_TRUE(client.root_cache_dir.IsEmpty());
}

TEST(GetSettingsTest, ProfileUnderAFolderWithNonAsciiName) {
  const fs::path base = fs::temp_directory_path() / fs::unique_path("orvel-Prüfung-Zoë-%%%%%%");
  fs::create_directories(base);
  {
    ScopedTempFolder temp(base.string());
    NullCefClient client;
    const CefSettings settings = client.GetSettings();
    const std::string root = settings.root_cache_path.ToString();
    EXPECT_NE(root.find("Prüfung-Zoë"), std::string::npos) << root;
    EXPECT_TRUE(fs::is_directory(client::PathFromUtf8(root)));
    // A file written there through the UTF-8 path reads back.
    { fs::ofstream(client::PathFromUtf8(root + "/Cookies")) << "jar"; }
    std::string contents;
    EXPECT_TRUE(client::ReadWholeFile(root + "/Cookies", &contents));
    EXPECT_EQ(contents, "jar");
  }
  // The base folder stays empty only if the client removed its profile folder with the file in it.
  EXPECT_TRUE(fs::is_empty(base));  // the profile went with the client
  fs::remove_all(base);
}

}  // namespace
