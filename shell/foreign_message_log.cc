#include "shell/foreign_message_log.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "platform/cef/cef_logging.h"
#include "platform/win/sysinfoapi.h"

namespace client {

namespace {

// How often a flood writes a line, and how long a quiet spell ends it.
constexpr uint32_t kLineIntervalMs = 1000;

// How many logs of the process have a flood under way; each log changes it under its own lock as
// its flood starts and ends. While it is 0 no log owes a line, and the loops' TickAll after every
// message is this one load. Nothing is read on its word (a log's state is read under the log's
// lock), so relaxed order is enough.
std::atomic<int> g_floods_under_way{0};

// Every log of the process, for TickAll and FlushAll.
struct Registry {
  std::mutex lock;
  std::vector<ForeignMessageLog*> logs;
};

Registry& Logs() {
  static Registry* registry = new Registry;  // the logs of static storage outlive main
  return *registry;
}

}  // namespace

ForeignMessageLog::ForeignMessageLog(std::string kind) : kind_(std::move(kind)) {
  Registry& registry = Logs();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.logs.push_back(this);
}

ForeignMessageLog::~ForeignMessageLog() {
  {
    Registry& registry = Logs();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::erase(registry.logs, this);
  }
  Flush();
}

void ForeignMessageLog::Ignored(const std::string& details) {
  std::lock_guard<std::mutex> guard(lock_);
  const uint32_t now = GetTickCount();
  // A quiet second ended the last flood: its last line, then this message opens the next.
  if (flooding_ && now - last_message_ms_ >= kLineIntervalMs) WriteDueLineLocked(now, true);
  last_message_ms_ = now;
  if (flooding_) {
    ++total_;
    ++since_line_;
    WriteDueLineLocked(now, false);
    return;
  }
  flooding_ = true;
  g_floods_under_way.fetch_add(1, std::memory_order_relaxed);
  total_ = 1;
  since_line_ = 0;
  last_line_ms_ = now;
  LOG(WARNING) << kind_ << details;
}

void ForeignMessageLog::Tick() {
  std::lock_guard<std::mutex> guard(lock_);
  WriteDueLineLocked(GetTickCount(), false);
}

void ForeignMessageLog::Flush() {
  std::lock_guard<std::mutex> guard(lock_);
  WriteDueLineLocked(GetTickCount(), true);
}

void ForeignMessageLog::WriteDueLineLocked(uint32_t now, bool flush) {
  if (!flooding_) return;
  // Unsigned differences stay right when the tick count wraps.
  if (flush || now - last_message_ms_ >= kLineIntervalMs) {
    flooding_ = false;
    g_floods_under_way.fetch_sub(1, std::memory_order_relaxed);
    // A single message had its line already.
    if (total_ >= 2) LOG(WARNING) << kind_ << ": the flood ended after " << total_ << " message(s)";
    return;
  }
  if (since_line_ == 0 || now - last_line_ms_ < kLineIntervalMs) return;
  last_line_ms_ = now;
  LOG(WARNING) << kind_ << ": " << std::exchange(since_line_, 0)
               << " more message(s), the flood goes on";
}

void ForeignMessageLog::TickAll() {
  if (g_floods_under_way.load(std::memory_order_relaxed) == 0) return;
  Registry& registry = Logs();
  std::lock_guard<std::mutex> guard(registry.lock);
  for (ForeignMessageLog* log : registry.logs) log->Tick();
}

void ForeignMessageLog::FlushAll() {
  if (g_floods_under_way.load(std::memory_order_relaxed) == 0) return;
  Registry& registry = Logs();
  std::lock_guard<std::mutex> guard(registry.lock);
  for (ForeignMessageLog* log : registry.logs) log->Flush();
}

}  // namespace client
