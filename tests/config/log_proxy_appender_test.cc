#include "config/log_proxy_appender.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <log4cxx/consoleappender.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>

#include "config/log_setup.h"
#include "platform/cef/sim/sim_browser.h"

namespace {

// The (level, line) pairs a frame was sent as "AddLogAppender" messages.
std::vector<LogEntry> SentRecords(const CefRefPtr<cef_sim::SimFrame>& frame) {
  std::vector<LogEntry> records;
  for (const cef_sim::SentProcessMessage& sent : frame->sent_messages()) {
    EXPECT_EQ(sent.target, PID_RENDERER);
    EXPECT_EQ(sent.message->GetName().ToString(), "AddLogAppender");
    CefRefPtr<CefListValue> arguments = sent.message->GetArgumentList();
    EXPECT_EQ(arguments->GetSize(), 2u);
    records.push_back({arguments->GetString(0).ToString(), arguments->GetString(1).ToString()});
  }
  return records;
}

std::vector<std::string> Lines(const std::vector<LogEntry>& records) {
  std::vector<std::string> messages;
  for (const LogEntry& record : records) messages.push_back(record.line);
  return messages;
}

class LogProxyAppenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log4cxx::Logger::getRootLogger()->removeAllAppenders();
    SetUpRootAppender();
    appender_ = LogProxyAppender::FindRootAppender();
    ASSERT_TRUE(appender_);
    logger_ = log4cxx::Logger::getLogger("com.orvel.oc.Test");
    logger_->setLevel(log4cxx::Level::getAll());
  }
  void TearDown() override { log4cxx::Logger::getRootLogger()->removeAllAppenders(); }

  std::shared_ptr<LogProxyAppender> appender_;
  log4cxx::LoggerPtr logger_;
};

TEST_F(LogProxyAppenderTest, RecordsWaitForTheFirstBrowserThenFlowAtOnce) {
  LOG4CXX_INFO(logger_, "first");
  LOG4CXX_ERROR(logger_, "second");
  auto browser = cef_sim::SimBrowser::Create(1);
  EXPECT_TRUE(SentRecords(browser->main_frame()).empty());

  appender_->SetBrowser(browser);
  appender_->Flush();
  std::vector<LogEntry> sent = SentRecords(browser->main_frame());
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].level, "info");
  EXPECT_NE(sent[0].line.find(" - first"), std::string::npos);
  EXPECT_EQ(sent[1].level, "error");

  LOG4CXX_INFO(logger_, "third");  // auto flush from now on
  sent = SentRecords(browser->main_frame());
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_NE(sent[2].line.find(" - third"), std::string::npos);
  EXPECT_TRUE(appender_->TakeEntries().empty());
}

TEST_F(LogProxyAppenderTest, WarnRecordsCarryTheLevelAndThePattern) {
  LOG4CXX_WARN(logger_, "careful");
  LOG4CXX_DEBUG(logger_, "dropped by the threshold");
  std::vector<LogEntry> records = appender_->TakeEntries();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, "warn");
  // "%d [%t] %-5p %c - %m%n": "2026-12-14 06:10:00,123 [thread] WARN  logger - message\n".
  const std::string& line = records[0].line;
  const std::string shape = "dddd-dd-dd dd:dd:dd,ddd [";
  ASSERT_GT(line.size(), shape.size()) << line;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd') {
      EXPECT_TRUE(line[i] >= '0' && line[i] <= '9') << line;
    } else {
      EXPECT_EQ(line[i], shape[i]) << line;
    }
  }
  const std::string tail = "] WARN  com.orvel.oc.Test - careful\n";
  ASSERT_GT(line.size(), tail.size());
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
}

TEST_F(LogProxyAppenderTest, ClosedBrowserBuffersAgain) {
  auto browser = cef_sim::SimBrowser::Create(1);
  appender_->SetBrowser(browser);
  LOG4CXX_INFO(logger_, "delivered");
  appender_->SetBrowser(nullptr);
  LOG4CXX_INFO(logger_, "kept");
  appender_->Flush();
  EXPECT_EQ(SentRecords(browser->main_frame()).size(), 1u);
  std::vector<LogEntry> kept = appender_->TakeEntries();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(kept[0].line.find(" - kept"), std::string::npos);
}

TEST_F(LogProxyAppenderTest, BrowserWithoutMainFrameKeepsRecordsInOrder) {
  auto browser = cef_sim::SimBrowser::Create(1, /*with_main_frame=*/false);
  LOG4CXX_INFO(logger_, "one");
  appender_->SetBrowser(browser);
  LOG4CXX_INFO(logger_, "two");  // auto flush finds no frame
  appender_->Flush();

  CefRefPtr<cef_sim::SimFrame> frame = browser->CreateMainFrame();
  LOG4CXX_INFO(logger_, "three");
  std::vector<std::string> lines = Lines(SentRecords(frame));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(" - one"), std::string::npos);
  EXPECT_NE(lines[1].find(" - two"), std::string::npos);
  EXPECT_NE(lines[2].find(" - three"), std::string::npos);
}

TEST_F(LogProxyAppenderTest, AddLogEntryBuffersUnderTheRootAppender) {
  LogProxyAppender::AddLogEntry("error", "from the browser\n");
  std::vector<LogEntry> records = appender_->TakeEntries();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, "error");
  EXPECT_EQ(records[0].line, "from the browser\n");
}

TEST_F(LogProxyAppenderTest, AddLogEntryWithoutTheProxyAppenderReachesNoAppender) {
  // The root logger without appenders, then with another kind of appender under the proxy's
  // name: the entry is dropped, and the detached proxy appender is not reached.
  log4cxx::Logger::getRootLogger()->removeAllAppenders();
  EXPECT_EQ(LogProxyAppender::FindRootAppender(), nullptr);
  LogProxyAppender::AddLogEntry("error", "lost");

  auto impostor = std::make_shared<log4cxx::ConsoleAppender>(
      std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR("%m%n")));
  impostor->setName(LOG4CXX_STR("AddLogAppender"));
  log4cxx::Logger::getRootLogger()->addAppender(impostor);
  EXPECT_EQ(LogProxyAppender::FindRootAppender(), nullptr);
  LogProxyAppender::AddLogEntry("error", "lost again");

  EXPECT_TRUE(appender_->TakeEntries().empty());
}

TEST_F(LogProxyAppenderTest, SetUpAddsOneAppenderOnly) {
  SetUpRootAppender();
  EXPECT_EQ(log4cxx::Logger::getRootLogger()->getAllAppenders().size(), 1u);
  EXPECT_TRUE(appender_->instanceof(LogProxyAppender::getStaticClass()));
  EXPECT_EQ(appender_->getName(), "AddLogAppender");
}

}  // namespace
