#include "shell/foreign_message_log.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/cef/cef_logging.h"
#include "platform/win/sysinfoapi.h"

namespace client {

namespace {

// How often a flood writes a line, and how long a quiet spell ends it.
constexpr uint32_t kLineIntervalMs = 1000;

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
  std::string ended;
  std::string line;
  {
    std::lock_guard<std::mutex> guard(lock_);
    const uint32_t now = GetTickCount();
    // A quiet second ended the last flood: its last line, then this message opens the next.
    if (flooding_ && now - last_message_ms_ >= kLineIntervalMs) ended = DueLineLocked(now, true);
    last_message_ms_ = now;
    if (!flooding_) {
      flooding_ = true;
      total_ = 1;
      since_line_ = 0;
      last_line_ms_ = now;
      line = kind_ + details;
    } else {
      ++total_;
      ++since_line_;
      line = DueLineLocked(now, false);
    }
  }
  if (!ended.empty()) LOG(WARNING) << ended;
  if (!line.empty()) LOG(WARNING) << line;
}

void ForeignMessageLog::Tick() {
  std::string line;
  {
    std::lock_guard<std::mutex> guard(lock_);
    line = DueLineLocked(GetTickCount(), false);
  }
  if (!line.empty()) LOG(WARNING) << line;
}

void ForeignMessageLog::Flush() {
  std::string line;
  {
    std::lock_guard<std::mutex> guard(lock_);
    line = DueLineLocked(GetTickCount(), true);
  }
  if (!line.empty()) LOG(WARNING) << line;
}

std::string ForeignMessageLog::DueLineLocked(uint32_t now, bool flush) {
  if (!flooding_) return std::string();
  // Unsigned differences stay right when the tick count wraps.
  if (flush || now - last_message_ms_ >= kLineIntervalMs) {
    flooding_ = false;
    // A single message had its line already.
    if (total_ < 2) return std::string();
    return kind_ + ": the flood ended after " + std::to_string(total_) + " message(s)";
  }
  if (since_line_ == 0 || now - last_line_ms_ < kLineIntervalMs) return std::string();
  last_line_ms_ = now;
  return kind_ + ": " + std::to_string(std::exchange(since_line_, 0)) +
         " more message(s), the flood goes on";
}

void ForeignMessageLog::TickAll() {
  Registry& registry = Logs();
  std::lock_guard<std::mutex> guard(registry.lock);
  for (ForeignMessageLog* log : registry.logs) log->Tick();
}

void ForeignMessageLog::FlushAll() {
  Registry& registry = Logs();
  std::lock_guard<std::mutex> guard(registry.lock);
  for (ForeignMessageLog* log : registry.logs) log->Flush();
}

}  // namespace client
