// Log lines for messages that other programs send or post to the program's threads and windows
// and that the program ignores (a WM_QUIT it did not post, a WM_CLOSE to a window it keeps, ...).
// Any program of the student's can send them as fast as it likes, so the lines of one kind are
// bounded: the first message of a flood is logged with its details; while more come, at most one
// line a second gives how many came since the last line; once a second has passed without one, a
// last line gives the flood's total. The clock is Windows' tick count. The lines of one log come
// out in order, from whatever threads: each is written under the log's lock, so the log sink must
// not call back into a ForeignMessageLog.
//
// A flood's end is noticed at the next message of its kind, at the next Tick, or at Flush, once
// a quiet second has passed. The program's own main loops (multi-threaded and external pump,
// through GetMessageOrForeignQuit) call TickAll after each message they take, so there a flood's
// last line comes with the first message the main thread takes after that second. The standard
// loop is the engine's (CefRunMessageLoop), which ticks nothing: there the last line comes with
// the next message of the flood's kind, or when the program ends (FlushAll).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace client {

class ForeignMessageLog {
 public:
  // `kind` opens each line, e.g. "Main loop: ignored a WM_QUIT that it did not post".
  explicit ForeignMessageLog(std::string kind);
  // A flood under way writes its last line.
  ~ForeignMessageLog();
  ForeignMessageLog(const ForeignMessageLog&) = delete;
  ForeignMessageLog& operator=(const ForeignMessageLog&) = delete;

  // One more message of the kind came; `details` go into a flood's first line only. Any thread.
  void Ignored(const std::string& details = std::string());
  // Writes the line a second without a message (the flood's end) or with more of them is owed.
  // Any thread.
  void Tick();
  // Ends a flood under way now, with its last line. Any thread.
  void Flush();

  // Tick and Flush for every log of the process: the program's own loops tick after each message
  // they take, and the program flushes as it ends. While no log has a flood under way, each is a
  // single atomic load: no lock, no clock.
  static void TickAll();
  static void FlushAll();

 private:
  // Writes the line owed now, if any; `flush` ends a flood under way. Needs `lock_`.
  void WriteDueLineLocked(uint32_t now, bool flush);

  const std::string kind_;
  std::mutex lock_;
  // Guarded by `lock_`.
  bool flooding_ = false;
  uint64_t total_ = 0;           // messages of the flood under way
  uint64_t since_line_ = 0;      // of those, not counted in a line yet
  uint32_t last_line_ms_ = 0;    // when the flood's last line was written
  uint32_t last_message_ms_ = 0;  // when its last message came
};

}  // namespace client
