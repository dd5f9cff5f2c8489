// Values, the permissive flag and the log appender are written on one thread while other threads
// read them, as the engine's UI thread, IO thread and the keyboard hook do. Run under
// ThreadSanitizer, any unguarded access is reported.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <log4cxx/logger.h>

#include "config/log_proxy_appender.h"
#include "config/log_setup.h"
#include "config/orvel_configuration.h"
#include "config/permissive_mode.h"
#include "platform/cef/sim/sim_browser.h"
#include "tests/config/config_test_env.h"

namespace {

// The writer alternates on i % 2, so the final values depend on kRounds being even.
constexpr int kRounds = 2000;

// One writer sets a permission, a string and the permissive flag while two readers, named after
// the hook and IO threads, read all three.
TEST(ConfigurationRaceTest, ValuesAndFlagReadWhileWritten) {
  OrvelConfiguration& config = OrvelConfiguration::Instance();
  std::atomic<bool> done{false};

  std::thread writer([&] {
    for (int i = 0; i < kRounds; ++i) {
      config.SetConfig("AllowAltTab", i % 2 ? "true" : "false");
      config.SetConfig("baseUrl", "https://exam" + std::to_string(i % 7) + ".example/");
      ParseModeMessage(PermissiveModeFlag(), i % 2 ? R"({"permissive":true})" : "{}");
    }
    done = true;
  });
  auto reader = [&] {
    int seen = 0;
    while (!done) {
      seen += OrvelConfiguration::GetPermission("allowalttab");
      seen += config.GetString("baseUrl").rfind("https://exam", 0) == 0;
      seen += ReadFlag(PermissiveModeFlag());
      // Reading an unknown name inserts it, so the readers also write the permission map.
      seen += config.ReadPermission("neverSet" + std::to_string(seen % 5));  // inserts
    }
    return seen;
  };
  std::thread hook(reader);
  std::thread io(reader);
  writer.join();
  hook.join();
  io.join();
  EXPECT_TRUE(config.ReadPermission("AllowAltTab"));  // last write: round kRounds - 1 is odd
}

// Three threads log while the UI thread attaches and detaches the browser and flushes; each record
// must end up either sent to the frame or still buffered.
TEST(ConfigurationRaceTest, AppenderLosesNoRecordWhileTheBrowserChanges) {
  log4cxx::Logger::getRootLogger()->removeAllAppenders();
  SetUpRootAppender();
  std::shared_ptr<LogProxyAppender> appender = LogProxyAppender::FindRootAppender();
  ASSERT_TRUE(appender);
  auto browser = cef_sim::SimBrowser::Create(1);
  log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("com.orvel.oc.Race");

  constexpr int kLoggers = 3;
  constexpr int kRecords = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kLoggers; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRecords; ++i) LOG4CXX_INFO(logger, "record " << i);
    });
  }
  for (int i = 0; i < 200; ++i) {  // the UI thread: the page asks for logs, its browser closes
    // Odd rounds attach the browser and even rounds detach it, so some flushes run with no browser
    // at all.
    appender->SetBrowser(i % 2 ? CefRefPtr<CefBrowser>(browser) : nullptr);
    appender->Flush();
  }
  for (std::thread& thread : threads) thread.join();

  size_t delivered = browser->main_frame()->sent_messages().size();
  size_t buffered = appender->TakeEntries().size();
  // 3 threads times 300 records is 900: none lost or counted twice.
  EXPECT_EQ(delivered + buffered, static_cast<size_t>(kLoggers * kRecords));
  log4cxx::Logger::getRootLogger()->removeAllAppenders();
}

class PrefixListRaceTest : public ConfigTestEnv {};

// The UI thread replaces and clears the prefix lists while the IO thread checks URLs against them.
TEST_F(PrefixListRaceTest, ListsReadOnTheIoThreadWhileReplaced) {
  WriteFile(LocalFile(L"OrvelConfiguration.json"),
            R"({"config": {"baseUrl": "https://exam.example/"}})");
  OrvelConfiguration config;
  RecordingClient client;
  ASSERT_EQ(config.Init(&client), 0);
  std::atomic<bool> done{false};

  std::thread ui([&] {
    for (int i = 0; i < kRounds / 4; ++i) {
      config.SetFromJson(R"({"ValidURLPrefix": ["https://exam.example/app)" + std::to_string(i % 3) +
                             R"("], "AuthorizedHeaderPrefix": ["https://api.example/"]})",
                         false);
      config.SetValidUrlPrefixes({});
    }
    done = true;
  });
  std::thread io([&] {
    size_t allowed = 0;
    while (!done) {
      allowed += config.IsUrlAllowed("https://exam.example/app1/page");
      allowed += config.IsAuthorizedHeaderUrl("https://api.example/v1");
      allowed += config.GetValidUrlPrefixes().size();
    }
    return allowed;
  });
  ui.join();
  io.join();
  EXPECT_TRUE(config.GetValidUrlPrefixes().empty());
  EXPECT_TRUE(config.IsAuthorizedHeaderUrl("https://api.example/v1"));
}

}  // namespace
