// What an idle program costs in each main loop: the bootstrap started afresh on the bundled
// configuration and testing application, left alone for 2 s once its start page has run (its
// windows up, the keyboard filter on, nothing happening), then closed. The browser process's CPU
// time (all its threads) per second of that idle real time. Goal: at most 100 ms a second (0.2 s
// of CPU in 2 s): no loop spins while it waits.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/startup/program_runs.h"

namespace {

constexpr int kIdleMs = 2000;

struct Loop {
  const char* name;
  std::vector<std::string> arguments;
};
const Loop kLoops[] = {
    {"standard", {}},
    {"multi_threaded", {"--multi-threaded-message-loop"}},
    {"external_pump", {"--external-message-pump"}},
};

void BM_IdleProgramCpu(benchmark::State& state) {
  const Loop& loop = kLoops[state.range(0)];
  state.SetLabel(loop.name);
  const orvel_bench::ProgramRuns runs;
  if (!runs.ok()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  double cpu_ms = 0, idle_ms = 0;
  for (auto _ : state) {
    const std::string failure =
        runs.Run({"ORVEL_IDLE_MS=" + std::to_string(kIdleMs)}, loop.arguments);
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }
    bool measured = false;
    for (const std::vector<std::string>& fields : runs.ReportFacts()) {
      if (fields.size() != 3 || fields[0] != "idle") continue;
      cpu_ms += std::stod(fields[1]);
      idle_ms += std::stod(fields[2]);
      measured = true;
    }
    if (!measured) {
      state.SkipWithError("the program was not left alone: its start page did not run");
      break;
    }
    state.SetIterationTime(idle_ms / 1000.0);
  }
  if (idle_ms > 0) state.counters["cpu_ms_per_idle_s"] = cpu_ms / (idle_ms / 1000.0);
}
BENCHMARK(BM_IdleProgramCpu)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
