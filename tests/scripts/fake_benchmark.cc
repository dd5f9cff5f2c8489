// A Google Benchmark program that fails (or not) in the way ORVEL_FAKE_BENCHMARK names, for the
// test of scripts/bench-check. Built with AddressSanitizer and UndefinedBehaviorSanitizer, so that
// its child's faults are real sanitizer reports. Started with "--child=FAULT", it is that child.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

constexpr int kRepetitions = 5;

// The child's fault, each found only by its sanitizer (which ends the child with another code
// than 0, a code its parent may not look at).
int RunChild(const std::string& fault) {
  if (fault == "address") {
    int* volatile freed = new int(1);
    delete freed;
    return *freed == 1 ? 0 : 2;
  }
  if (fault == "undefined") {
    volatile int large = INT_MAX;
    return large + 1 > 0 ? 0 : 2;
  }
  if (fault == "leak") {
    int* leaked = new int[64];
    leaked[0] = 0;
    return leaked[0];
  }
  std::fprintf(stderr, "fake_benchmark: unknown child fault %s\n", fault.c_str());
  return 2;
}

// Starts this program again as a child with `fault` and waits for it, ignoring how it ended, as a
// benchmark would that does not check its child processes.
void RunChildIgnoringItsEnd(const std::string& fault) {
  std::string program = "/proc/self/exe";
  std::string flag = "--child=" + fault;
  char* argv[] = {program.data(), flag.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) std::abort();
  int status = 0;
  waitpid(pid, &status, 0);
}

void BM_Measures(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
}

void BM_EndsInAnError(benchmark::State& state) {
  for (auto _ : state) {
    state.SkipWithError("measured nothing");
    return;
  }
}

void BM_Crashes(benchmark::State& state) {
  for (auto _ : state) std::abort();
}

// The third of its repetitions ends in an error.
void BM_OneRepetitionEndsInAnError(benchmark::State& state) {
  static int repetition = 0;
  const bool fails = repetition++ == 2;
  for (auto _ : state) {
    if (fails) {
      state.SkipWithError("measured nothing");
      return;
    }
    benchmark::DoNotOptimize(state.iterations());
  }
}

// The benchmarks of a case; false for an unknown case.
bool Register(const std::string& name) {
  if (name == "measures") {
    benchmark::RegisterBenchmark("BM_Measures", BM_Measures);
  } else if (name == "error_row") {
    benchmark::RegisterBenchmark("BM_EndsInAnError", BM_EndsInAnError);
  } else if (name == "no_rows") {
    // Nothing registered: the program runs no benchmark.
  } else if (name == "crash") {
    benchmark::RegisterBenchmark("BM_Crashes", BM_Crashes);
  } else if (name.rfind("child_", 0) == 0) {
    const std::string fault = name.substr(6);
    benchmark::RegisterBenchmark("BM_ChildFault", [fault](benchmark::State& state) {
      for (auto _ : state) RunChildIgnoringItsEnd(fault);
    })->Iterations(1);
  } else if (name == "repetitions_on_display") {
    benchmark::RegisterBenchmark("BM_Measures", BM_Measures)
        ->Repetitions(kRepetitions)
        ->DisplayAggregatesOnly(true);
  } else if (name == "errored_repetition_behind_aggregates") {
    benchmark::RegisterBenchmark("BM_OneRepetitionEndsInAnError", BM_OneRepetitionEndsInAnError)
        ->Iterations(3)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]).rfind("--child=", 0) == 0)
    return RunChild(std::string(argv[1]).substr(8));
  const char* name = getenv("ORVEL_FAKE_BENCHMARK");
  if (!name || !Register(name)) {
    std::fprintf(stderr, "fake_benchmark: unknown case in ORVEL_FAKE_BENCHMARK\n");
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
