/*
 * Routes engine log messages to a replaceable sink, or to stderr when none is set, and lets tests
 * capture records or force verbose logging for a scope. LogMessage collects text in its stream and
 * writes it when destroyed, aborting after a fatal message. The minimum level and the sink are
 * process-wide. ScopedLogCapture installs both and restores the previous ones, so nested captures
 * must end in reverse order of creation.
 */
#include "platform/cef/sim/log_sink.h"

#include <unistd.h>
#include <sys/syscall.h>

#include <atomic>
#include <cstdlib>
#include <iostream>

#include "platform/cef/cef_logging.h"

namespace {

std::atomic<int> g_min_level{cef_logging::LOGGING_INFO};
// Counts live ScopedAllLogLevels objects; while it is above zero, verbose logging is reported
// whatever g_min_level holds.
std::atomic<int> g_all_levels_holders{0};
std::mutex g_sink_mutex;
cef_sim::LogSink g_sink;

const char* SeverityName(int severity) {
  switch (severity) {
    case cef_logging::LOGGING_INFO: return "INFO";
    case cef_logging::LOGGING_WARNING: return "WARNING";
    case cef_logging::LOGGING_ERROR: return "ERROR";
    case cef_logging::LOGGING_FATAL: return "FATAL";
    default: return "VERBOSE";
  }
}

// The sink is copied under the lock and called outside it, so a sink that logs again does not
// block on g_sink_mutex.
void Write(const cef_sim::LogRecord& record) {
  cef_sim::LogSink sink;
  {
    std::lock_guard<std::mutex> lock(g_sink_mutex);
    sink = g_sink;
  }
  if (sink) {
    sink(record);
  } else {
    std::cerr << cef_sim::FormatLogRecord(record) << std::endl;
  }
}

}  // namespace

namespace cef_logging {

int GetMinLogLevel() {
  // Holders take precedence, so a capture's min_level has no effect while any holder lives.
  if (g_all_levels_holders.load(std::memory_order_relaxed) > 0) return LOGGING_VERBOSE;
  return g_min_level.load(std::memory_order_relaxed);
}
void SetMinLogLevel(int level) { g_min_level.store(level, std::memory_order_relaxed); }

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : file_(file), line_(line), severity_(severity) {}

LogMessage::LogMessage(const char* file, int line, const std::string& failed_check)
    : file_(file), line_(line), severity_(LOGGING_FATAL) {
  stream_ << failed_check;
}

LogMessage::~LogMessage() {
  Write({severity_, file_, line_, stream_.str()});
  // The abort comes after Write so the fatal message reaches the sink first.
  if (severity_ == LOGGING_FATAL) std::abort();
}

}  // namespace cef_logging

namespace cef_sim {

LogSink SetLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(g_sink_mutex);
  // The swap hands the prior sink back to the caller so it can be reinstalled later.
  std::swap(g_sink, sink);
  return sink;
}

std::string FormatLogRecord(const LogRecord& record) {
  std::string file = record.file;
  // For example, "a/b/load.cc" becomes "load.cc"; a name without a slash stays whole.
  if (auto slash = file.find_last_of('/'); slash != std::string::npos) file = file.substr(slash + 1);
  return "[" + std::to_string(getpid()) + ":" + std::to_string(syscall(SYS_gettid)) + ":" +
         SeverityName(record.severity) + ":" + file + "(" + std::to_string(record.line) + ")] " +
         record.message;
}

ScopedLogCapture::ScopedLogCapture(int min_level) : previous_level_(cef_logging::GetMinLogLevel()) {
  cef_logging::SetMinLogLevel(min_level);
  // Appends happen under mutex_ because messages may be logged from any thread.
  previous_ = SetLogSink([this](const LogRecord& record) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(record);
  });
}

ScopedLogCapture::~ScopedLogCapture() {
  // Restores the sink first, then the level, reversing the constructor's order.
  SetLogSink(std::move(previous_));
  cef_logging::SetMinLogLevel(previous_level_);
}

ScopedAllLogLevels::ScopedAllLogLevels() { ++g_all_levels_holders; }
ScopedAllLogLevels::~ScopedAllLogLevels() { --g_all_levels_holders; }

std::vector<LogRecord> ScopedLogCapture::records() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_;
}

bool ScopedLogCapture::Contains(const std::string& text, int min_severity) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& r : records_) {
    if (r.severity >= min_severity && r.message.find(text) != std::string::npos) return true;
  }
  return false;
}

size_t ScopedLogCapture::Count(const std::string& text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  // The bool adds 0 or 1, so records of any severity are counted.
  for (const auto& r : records_) n += r.message.find(text) != std::string::npos;
  return n;
}

void ScopedLogCapture::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.clear();
}

}  // namespace cef_sim
