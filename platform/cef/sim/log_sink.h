// Where the simulated engine's log lines go. By default to standard error in the engine's line
// format; tests install a sink (or a ScopedLogCapture) to read them back.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace cef_sim {

struct LogRecord {
  int severity;
  std::string file;
  int line;
  std::string message;
};

using LogSink = std::function<void(const LogRecord&)>;

// Installs a sink (an empty one restores the default) and returns the previous one.
LogSink SetLogSink(LogSink sink);

// Formats a record as the engine writes it: "[pid:tid:SEVERITY:file(line)] message".
std::string FormatLogRecord(const LogRecord& record);

// Captures every line written while it lives (thread-safe), and lowers the minimum level to
// capture everything unless told otherwise.
class ScopedLogCapture {
 public:
  explicit ScopedLogCapture(int min_level = -1);
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::vector<LogRecord> records() const;
  // True when a captured line of at least `min_severity` contains `text`.
  bool Contains(const std::string& text, int min_severity = -1) const;
  size_t Count(const std::string& text) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogRecord> records_;
  LogSink previous_;
  int previous_level_;
};

// Lines of every level are written while it lives, whatever minimum level is set meanwhile (the
// engine sets its settings' level when it starts): a test reads what a run writes at every level.
class ScopedAllLogLevels {
 public:
  ScopedAllLogLevels();
  ~ScopedAllLogLevels();
  ScopedAllLogLevels(const ScopedAllLogLevels&) = delete;
  ScopedAllLogLevels& operator=(const ScopedAllLogLevels&) = delete;
};

}  // namespace cef_sim
