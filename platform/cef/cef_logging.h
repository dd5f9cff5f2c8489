// The engine's log: LOG(severity) << ...; and CHECK(condition). Lines go to the sink of the
// simulated engine (platform/cef/sim/log_sink.h), which tests can capture.
#pragma once

#include <sstream>
#include <string>

namespace cef_logging {

using LogSeverity = int;
constexpr LogSeverity LOGGING_VERBOSE = -1;
constexpr LogSeverity LOGGING_INFO = 0;
constexpr LogSeverity LOGGING_WARNING = 1;
constexpr LogSeverity LOGGING_ERROR = 2;
constexpr LogSeverity LOGGING_FATAL = 3;

// Lines below the minimum severity are not produced. The engine's settings set it.
int GetMinLogLevel();
void SetMinLogLevel(int level);
inline bool ShouldCreateLogMessage(LogSeverity severity) { return severity >= GetMinLogLevel(); }

class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  // A failed check: always written, at FATAL, then the process stops.
  LogMessage(const char* file, int line, const std::string& failed_check);
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  std::ostream& stream() { return stream_; }

 private:
  const char* file_;
  int line_;
  LogSeverity severity_;
  std::ostringstream stream_;
};

// Lets the LOG macros be expressions of type void whose stream is skipped when the line is off.
struct LogMessageVoidify {
  void operator&(std::ostream&) {}
};

}  // namespace cef_logging

#define CEF_LAZY_STREAM(stream, condition) \
  !(condition) ? (void)0 : ::cef_logging::LogMessageVoidify() & (stream)

#define LOG_IS_ON(severity) \
  ::cef_logging::ShouldCreateLogMessage(::cef_logging::LOGGING_##severity)

#define LOG(severity)                                                                        \
  CEF_LAZY_STREAM(                                                                            \
      ::cef_logging::LogMessage(__FILE__, __LINE__, ::cef_logging::LOGGING_##severity).stream(), \
      LOG_IS_ON(severity))

#define CHECK(condition)                                                                  \
  CEF_LAZY_STREAM(                                                                        \
      ::cef_logging::LogMessage(__FILE__, __LINE__, "Check failed: " #condition ". ").stream(), \
      !(condition))

#define NOTREACHED() CHECK(false)
