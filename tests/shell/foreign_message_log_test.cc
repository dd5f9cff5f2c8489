// The lines of messages that other programs send and the program ignores stay bounded however
// long a flood lasts: its first message with details, at most a line a second with the count, and
// a last line with the total once a quiet second ends it (or the program flushes). The lines of
// one log come out in order when several threads feed and tick it.
#include "shell/foreign_message_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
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
  client::ForeignMessageLog::TickAll();  // a quiet second: the flood's end, as a loop ticks it
  client::ForeignMessageLog::TickAll();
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
  // The second flood has not ended: the program's end writes its last line, and only once.
  client::ForeignMessageLog::FlushAll();
  const std::vector<std::string> flushed = Lines();
  log_.Flush();
  EXPECT_EQ(Lines(), flushed);
  EXPECT_EQ(flushed, (std::vector<std::string>{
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

// Several threads take messages of one kind at once while the clock runs and a loop ticks every
// log: the lines read as one flood after another (a first line, counts, a last line with a total
// no smaller than what was counted) and account for every message. The sink yields before it
// records, as one that writes a file gives other threads their turn.
TEST_F(ForeignMessageLogTest, LinesOfOneLogComeOutInOrderFromAnyThread) {
  const std::string kind = "Ignored a test message";
  std::mutex written_lock;
  std::vector<std::string> written;
  const cef_sim::LogSink previous = cef_sim::SetLogSink([&](const cef_sim::LogRecord& record) {
    std::this_thread::yield();
    std::lock_guard<std::mutex> guard(written_lock);
    written.push_back(record.message);
  });

  // Every 20 messages a sender moves the clock, by steps short and long against the line
  // interval: floods go on with counts, and end.
  constexpr int kSenders = 4;
  constexpr int kMessagesEach = 3000;
  std::atomic<int> senders_left{kSenders};
  std::vector<std::thread> senders;
  for (int i = 0; i < kSenders; ++i) {
    senders.emplace_back([this, i, &senders_left] {
      constexpr uint64_t kSteps[] = {200, 300, 1100, 400, 250, 350, 200};
      for (int m = 0; m < kMessagesEach; ++m) {
        if (m % 20 == 0) win_sim::AdvanceClock(kSteps[(m / 20 + i) % 7]);
        log_.Ignored(" from another program");
      }
      --senders_left;
    });
  }
  std::thread loop([&senders_left] {
    while (senders_left > 0) client::ForeignMessageLog::TickAll();
  });
  for (std::thread& sender : senders) sender.join();
  loop.join();
  log_.Flush();
  cef_sim::SetLogSink(previous);

  const std::string first = kind + " from another program";
  const std::string more = kind + ": ";
  const std::string goes_on = " more message(s), the flood goes on";
  const std::string ended = kind + ": the flood ended after ";
  bool open = false;
  bool counted_more = false;   // the open flood has had a count line
  uint64_t counted = 0;        // messages of the open flood its lines have given
  uint64_t accounted = 0;      // messages of the floods that have ended
  size_t floods = 0;
  size_t count_lines = 0;
  for (size_t i = 0; i < written.size(); ++i) {
    const std::string& line = written[i];
    SCOPED_TRACE("line " + std::to_string(i) + ": " + line);
    if (line == first) {
      // Only a lone message's flood has no last line.
      ASSERT_TRUE(!open || !counted_more);
      accounted += open ? 1 : 0;
      open = true;
      counted_more = false;
      counted = 1;
      ++floods;
    } else if (line.starts_with(ended)) {
      ASSERT_TRUE(open);
      const uint64_t total = std::stoull(line.substr(ended.size()));
      ASSERT_GE(total, std::max<uint64_t>(counted, 2));
      accounted += total;
      open = false;
    } else {
      ASSERT_TRUE(line.starts_with(more) && line.ends_with(goes_on));
      ASSERT_TRUE(open);
      counted += std::stoull(line.substr(more.size()));
      counted_more = true;
      ++count_lines;
    }
  }
  ASSERT_FALSE(open && counted_more);
  accounted += open ? 1 : 0;
  EXPECT_EQ(accounted, uint64_t{kSenders} * kMessagesEach);
  // The run had floods that ended and floods that wrote counts, or it proved little.
  EXPECT_GT(floods, 10u);
  EXPECT_GT(count_lines, 10u);
}

}  // namespace
