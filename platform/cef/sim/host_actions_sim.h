// What the engine does outside a page for the developer commands: file dialogs (answered as a
// test scripts them), PDF output, tracing and crash dumps without a crash. Per-browser effects
// (zoom, print, PDF, audio, dialogs) are in the browser's record (created_browsers.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cef_sim {

// The paths the next file dialogs are closed with; empty: the user cancels (the default).
void SetFileDialogAnswer(std::vector<std::string> paths);
// Whether PrintToPDF reports success (the default).
void SetPdfPrintSucceeds(bool succeeds);

struct TracingEnd {
  std::string file;  // as given; empty: the engine chose a temporary file
  bool with_callback = false;
};

struct TracingRecord {
  bool active = false;                        // a trace runs now
  std::vector<std::string> begun_categories;  // every accepted CefBeginTracing, in order
  std::vector<TracingEnd> ends;               // every accepted CefEndTracing, in order
};
TracingRecord GetTracingRecord();

struct CrashDump {
  long long mseconds_between_dumps = 0;
  std::string function_name;
  std::string file_name;
  int line_number = 0;
  bool taken = false;  // false when skipped because an earlier one was too recent
};
std::vector<CrashDump> CrashDumps();

// Forgets the answers, the trace and the dumps.
void ResetHostActions();

}  // namespace cef_sim
