// Start-up of the browser process, the bootstrap started afresh for each iteration on the bundled
// configuration and testing application: the time from RunWinMain to the start page's script
// having run in its renderer process (the iteration's time), the whole run until the program has
// ended (the scenario types its keys and closes it once the page has run), and the peak resident
// memory of the browser and the renderer processes. Goal: under 200 ms and under 100 MB. A run in
// which the program or one of its renderer processes did not end with 0 ends in an error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/startup/program_runs.h"

namespace {

struct RunReport {
  double start_page_ms = -1;  // RunWinMain to the start page's script having run
  long browser_peak_kb = 0;
  long renderer_peak_kb = 0;
  int renderers = 0;            // renderer processes that ran a page
  bool renderers_ended = true;  // each of them ended with 0
};

RunReport ReadReport(const orvel_bench::ProgramRuns& runs) {
  RunReport report;
  for (const std::vector<std::string>& fields : runs.ReportFacts()) {
    if (fields.size() == 6 && fields[0] == "page") report.start_page_ms = std::stod(fields[5]);
    if (fields.size() == 3 && fields[0] == "peak-kb") {
      long& peak = fields[1] == "browser" ? report.browser_peak_kb : report.renderer_peak_kb;
      peak = std::max(peak, std::stol(fields[2]));
    }
    if (fields.size() == 3 && fields[0] == "renderer-exit") {
      ++report.renderers;
      report.renderers_ended = report.renderers_ended && fields[2] == "0";
    }
  }
  return report;
}

void BM_StartPageScriptRunningInItsRenderer(benchmark::State& state) {
  const orvel_bench::ProgramRuns runs;
  if (!runs.ok()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  long browser_peak_kb = 0, renderer_peak_kb = 0;
  double whole_run_ms = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    const std::string failure = runs.Run();
    whole_run_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }
    const RunReport report = ReadReport(runs);
    if (report.start_page_ms < 0) {
      state.SkipWithError("the start page did not run in a renderer");
      break;
    }
    // A sanitizer's report in a renderer ends it with another code than 0.
    if (report.renderers == 0 || !report.renderers_ended) {
      state.SkipWithError("a renderer process did not end with 0");
      break;
    }
    state.SetIterationTime(report.start_page_ms / 1000.0);
    browser_peak_kb = std::max(browser_peak_kb, report.browser_peak_kb);
    renderer_peak_kb = std::max(renderer_peak_kb, report.renderer_peak_kb);
  }
  const double iterations = std::max<double>(1, static_cast<double>(state.iterations()));
  state.counters["whole_run_ms"] = whole_run_ms / iterations;
  state.counters["browser_peak_MB"] = static_cast<double>(browser_peak_kb) / 1024.0;
  state.counters["renderer_peak_MB"] = static_cast<double>(renderer_peak_kb) / 1024.0;
  state.counters["peak_MB"] = static_cast<double>(browser_peak_kb + renderer_peak_kb) / 1024.0;
}
BENCHMARK(BM_StartPageScriptRunningInItsRenderer)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
