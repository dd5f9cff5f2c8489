// One "always" scan (names, then descriptions) and one strict-mode scan over 300 simulated
// processes, each with a version block and a visible window. Goal: under 100 ms each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lockdown/orvel_process_detector.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/sim/process_table_sim.h"
#include "platform/win/sim/version_info_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/winuser.h"

namespace {

constexpr int kProcesses = 300;

// 300 processes; the configured ones are the last, so each scan walks the whole table.
void SetUpMachine() {
  win_sim::Reset();
  for (int i = 0; i < kProcesses; ++i) {
    const std::wstring name = L"app" + std::to_wstring(i) + L".exe";
    const std::wstring path = L"C:\\Program Files\\Vendor " + std::to_wstring(i) + L"\\" + name;
    win_sim::SimulatedProcess process;
    process.id = static_cast<DWORD>(1000 + i);
    process.executable_name = name;
    process.image_path = path;
    win_sim::AddProcess(process);
    win_sim::SetFileVersionInfo(
        path, win_sim::VersionInfoWithDescription(L"Application " + std::to_wstring(i)));
  }
  // The last process's window is made first, so it is the last in front-to-back order.
  for (int i = kProcesses - 1; i >= 0; --i) {
    win_sim::ForeignWindow window;
    window.class_name = L"AppWindow";
    window.process_id = static_cast<DWORD>(1000 + i);
    window.style = WS_POPUP | WS_VISIBLE | (i % 3 == 0 ? WS_MINIMIZE : 0);
    window.rect = RECT{10, 10, 810, 610};
    win_sim::CreateForeignWindow(window);
  }
}

std::vector<std::string> Configured(const char* prefix, int count) {
  std::vector<std::string> list;
  for (int i = 0; i < count; ++i) list.push_back(prefix + std::to_string(i));
  return list;
}

void BM_AlwaysScan(benchmark::State& state) {
  cef_sim::SetLogSink([](const cef_sim::LogRecord&) {});
  SetUpMachine();
  // Twenty names that run nowhere, then a description that only the last process has.
  const std::vector<std::string> names = Configured("blocked", 20);
  std::vector<std::string> descriptions = Configured("Blocked Tool ", 19);
  descriptions.push_back("application " + std::to_string(kProcesses - 1));
  for (auto _ : state) {
    auto found = GetProcessDetector()->FindBlockedProcess(names, descriptions);
    if (!found) state.SkipWithError("nothing found");
    benchmark::DoNotOptimize(found);
  }
  win_sim::Reset();
  cef_sim::SetLogSink(nullptr);
}
BENCHMARK(BM_AlwaysScan)->Unit(benchmark::kMillisecond);

void BM_StrictModeScan(benchmark::State& state) {
  cef_sim::SetLogSink([](const cef_sim::LogRecord&) {});
  SetUpMachine();
  // Names miss, so every process's description is read; one process matches and shows a window.
  const std::vector<std::string> names = Configured("blocked", 20);
  std::vector<std::string> descriptions = Configured("Blocked Tool ", 19);
  descriptions.push_back("APPLICATION " + std::to_string(kProcesses - 1));
  for (auto _ : state) {
    auto found = GetProcessDetector()->FindBlockedWindow(names, descriptions);
    if (!found) state.SkipWithError("nothing found");
    benchmark::DoNotOptimize(found);
  }
  win_sim::Reset();
  cef_sim::SetLogSink(nullptr);
}
BENCHMARK(BM_StrictModeScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
