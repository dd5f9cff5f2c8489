// Tracing, crash dumps without a crash, and the scripted answers of file dialogs and PDF output.
#include "platform/cef/sim/host_actions_sim.h"

#include <chrono>
#include <mutex>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_crash_util.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_trace.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/host_actions_internal.h"
#include "platform/cef/views/cef_browser_view.h"

namespace cef_sim {

namespace {

struct State {
  std::mutex mutex;
  // Paths each file dialog is closed with; reading them does not consume them, and empty means
  // cancel.
  std::vector<std::string> dialog_answer;
  bool pdf_succeeds = true;
  TracingRecord tracing;
  std::vector<CrashDump> dumps;
  // Same index as dumps: the time each dump was requested, skipped ones included.
  std::vector<std::chrono::steady_clock::time_point> dump_times;
};

State& S() {
  // Allocated once and never freed, so calls made while statics are destroyed still find it.
  static auto* state = new State;
  return *state;
}

}  // namespace

void SetFileDialogAnswer(std::vector<std::string> paths) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().dialog_answer = std::move(paths);
}

void SetPdfPrintSucceeds(bool succeeds) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().pdf_succeeds = succeeds;
}

std::vector<std::string> FileDialogAnswer() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().dialog_answer;
}

bool PdfPrintSucceeds() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().pdf_succeeds;
}

TracingRecord GetTracingRecord() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().tracing;
}

std::vector<CrashDump> CrashDumps() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().dumps;
}

void ResetHostActions() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().dialog_answer.clear();
  // Back to the defaults: dialogs cancel, PDF output succeeds.
  S().pdf_succeeds = true;
  S().tracing = TracingRecord();
  S().dumps.clear();
  S().dump_times.clear();
}

}  // namespace cef_sim

bool CefBeginTracing(const CefString& categories, CefRefPtr<CefCompletionCallback> callback) {
  // Checked before the lock; off the UI thread or before initialization nothing is recorded.
  if (!cef_sim::EngineInitialized() || !CefCurrentlyOn(TID_UI)) {
    LOG(ERROR) << "CefBeginTracing must be called on the UI thread of a running engine";
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(cef_sim::S().mutex);
    cef_sim::TracingRecord& tracing = cef_sim::S().tracing;
    // Only one trace at a time; a second begin is refused and not recorded.
    if (tracing.active) return false;
    tracing.active = true;
    tracing.begun_categories.push_back(categories.ToString());
  }
  // The callback runs as a later UI task, never inside this call.
  if (callback) CefPostTask(TID_UI, base::BindOnce(&CefCompletionCallback::OnComplete, callback));
  return true;
}

bool CefEndTracing(const CefString& tracing_file, CefRefPtr<CefEndTracingCallback> callback) {
  if (!cef_sim::EngineInitialized() || !CefCurrentlyOn(TID_UI)) {
    LOG(ERROR) << "CefEndTracing must be called on the UI thread of a running engine";
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(cef_sim::S().mutex);
    cef_sim::TracingRecord& tracing = cef_sim::S().tracing;
    // An end without a running trace is refused and leaves no TracingEnd.
    if (!tracing.active) return false;
    tracing.active = false;
    tracing.ends.push_back({tracing_file.ToString(), callback != nullptr});
  }
  if (callback) {
    // The callback receives the file name as given, even when it is empty.
    CefPostTask(TID_UI,
                base::BindOnce(&CefEndTracingCallback::OnEndTracingComplete, callback,
                               tracing_file));
  }
  return true;
}

bool CefDumpWithoutCrashing(long long mseconds_between_dumps, const char* function_name,
                            const char* file_name, int line_number) {
  const auto now = std::chrono::steady_clock::now();
  // Null names become empty strings, so null-named calls at the same line match each other.
  cef_sim::CrashDump dump{mseconds_between_dumps, function_name ? function_name : "",
                          file_name ? file_name : "", line_number, true};
  std::lock_guard<std::mutex> lock(cef_sim::S().mutex);
  cef_sim::State& s = cef_sim::S();
  for (size_t i = 0; i < s.dumps.size(); ++i) {
    const cef_sim::CrashDump& earlier = s.dumps[i];
    // Only earlier taken dumps at the same function, file and line throttle; skipped ones never
    // restart the interval.
    if (!earlier.taken || earlier.function_name != dump.function_name ||
        earlier.file_name != dump.file_name || earlier.line_number != dump.line_number)
      continue;
    // With 1000 ms: a dump at 0 is taken, one at 400 skipped, one at 1200 taken again. An interval
    // of zero or below never skips.
    if (now - s.dump_times[i] < std::chrono::milliseconds(mseconds_between_dumps))
      dump.taken = false;
  }
  // Skipped dumps are recorded too, with taken false.
  s.dumps.push_back(dump);
  s.dump_times.push_back(now);
  return dump.taken;
}

// The stand-in hosts no browser in a Views browser view.
CefRefPtr<CefBrowserView> CefBrowserView::GetForBrowser(CefRefPtr<CefBrowser> /*browser*/) {
  return nullptr;
}
