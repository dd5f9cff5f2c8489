// The lines of messages that other programs send and the program ignores stay bounded however
// long a flood lasts: its first message with details, at most a line a second with the count, and
// a last line with the total once a quiet second ends it (or the program flushes).
#include "shell/foreign_message_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/sim/windows_sim.h"

namespace {

class ForeignMessageLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win_sim::Reset();
    // The program's own logs may be in a flood that another test began: it ends here, unread.
    client::ForeignMessageLog::FlushAll();
    capture_.Clear();
  }
  void TearDown() override { win_sim::Reset(); }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const cef_sim::LogRecord& record : capture_.records()) {
      EXPECT_EQ(record.severity, cef_logging::LOGGING_WARNING) << record.message;
      lines.push_back(record.message);
    }
    return lines;
  }

  cef_sim::ScopedLogCapture capture_{cef_logging::LOGGING_INFO};
  client::ForeignMessageLog log_{"Ignored a test message"};
};

TEST_F(ForeignMessageLogTest, AFloodWritesItsFirstMessageACountASecondAndItsTotal) {
  log_.Ignored(" from window 1");
  for (int i = 0; i < 10000; ++i) log_.Ignored(" from window 2");
  win_sim::AdvanceClock(999);
  log_.Ignored();
  EXPECT_EQ(Lines(), std::vector<std::string>{"Ignored a test message from window 1"});

  win_sim::AdvanceClock(1);
  log_.Ignored();  // a second after the first line: the count of the second
  win_sim::AdvanceClock(500);
  for (int i = 0; i < 3; ++i) log_.Ignored();
  log_.Tick();  // half a second since the last line: nothing owed
  win_sim::AdvanceClock(999);
  log_.Tick();  // quiet for less than a second: the flood goes on, its count owed
  win_sim::AdvanceClock(1);
  log_.Tick();  // a quiet second: the flood's end
  log_.Tick();
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "Ignored a test message from window 1",
                         "Ignored a test message: 10002 more message(s), the flood goes on",
                         "Ignored a test message: 3 more message(s), the flood goes on",
                         "Ignored a test message: the flood ended after 10006 message(s)",
                     }));
}

TEST_F(ForeignMessageLogTest, ALoneMessageHasOneLineAndTheNextFloodStartsAfresh) {
  log_.Ignored(" (first)");
  win_sim::AdvanceClock(5000);
  log_.Tick();
  log_.Ignored(" (second)");
  log_.Ignored();
  // The second flood has not ended: the program's end writes its last line.
  client::ForeignMessageLog::FlushAll();
  log_.Flush();
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "Ignored a test message (first)",
                         "Ignored a test message (second)",
                         "Ignored a test message: the flood ended after 2 message(s)",
                     }));
}

TEST_F(ForeignMessageLogTest, AQuietSecondEndsAFloodAlsoWhenTheNextMessageNoticesIt) {
  log_.Ignored(" (a)");
  log_.Ignored();
  win_sim::AdvanceClock(2000);
  log_.Ignored(" (b)");  // no tick in between
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "Ignored a test message (a)",
                         "Ignored a test message: the flood ended after 2 message(s)",
                         "Ignored a test message (b)",
                     }));
}

}  // namespace
