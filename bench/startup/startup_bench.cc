// One browser-process run: from the start of the bootstrap to the end of the program, which the
// scenario closes as soon as the start-up checks have run (main window locked down, keyboard hook
// installed); with its peak resident memory. Goal: under 200 ms and under 100 MB.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

void BM_BrowserProcessStartUpAndShutDown(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "orvel-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const fs::path disk = pattern;
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
  environment.push_back("ORVEL_DISK_ROOT=" + disk.string());
  environment.push_back("ORVEL_CLOSE_AFTER_START=1");
  environment.push_back("ORVEL_MONITORS=2");
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string executable = ORVEL_BOOTSTRAP;
  std::vector<char*> argv = {executable.data(), nullptr};

  long peak_kb = 0;
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, executable.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
      state.SkipWithError("cannot start the bootstrap");
      break;
    }
    int status = 0;
    struct rusage usage = {};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program did not end with 0");
      break;
    }
    peak_kb = std::max(peak_kb, usage.ru_maxrss);
  }
  state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024.0;
  std::error_code ignored;
  fs::remove_all(disk, ignored);
}
BENCHMARK(BM_BrowserProcessStartUpAndShutDown)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
