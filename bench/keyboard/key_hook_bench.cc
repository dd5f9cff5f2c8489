// The whole hook procedure per key event: the key state, the configuration's permissions and the
// mode as the installed hook reads them, and the call of the next hook.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/keyboard/alloc_counter.h"
#include "bench/keyboard/typing_sequence.h"
#include "config/orvel_configuration.h"
#include "config/permissive_mode.h"
#include "lockdown/orvel_key_manager.h"
#include "platform/cef/cef_logging.h"
#include "platform/win/windows.h"
#include "shell/main_message_loop.h"

namespace {

// Takes the Alt+F4 close requests and drops them.
class IdleLoop : public client::MainMessageLoop {
 public:
  int Run() override { return 0; }
  void Quit() override {}
  void PostTask(CefRefPtr<CefTask>) override {}
  bool RunsTasksOnCurrentThread() const override { return true; }
  void SetCurrentModelessDialog(HWND) override {}
};

struct HookCall {
  WPARAM message;
  KBDLLHOOKSTRUCT record;
};

std::vector<HookCall> HookCalls() {
  std::vector<HookCall> calls;
  for (const orvel_key_rules::KeyEvent& event : orvel_bench::MixedTyping()) {
    HookCall call = {};
    const bool sys = event.alt_held;
    call.message =
        event.key_down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    call.record.vkCode = event.vk_code;
    call.record.scanCode = event.scan_code;
    call.record.flags = event.flags | (event.key_down ? 0 : LLKHF_UP);
    calls.push_back(call);
  }
  return calls;
}

void RunHook(benchmark::State& state, bool permissive) {
  cef_logging::SetMinLogLevel(cef_logging::LOGGING_WARNING);  // as in normal runs
  OrvelConfiguration::Instance();                             // built before the measured loop
  PermissiveModeFlag()->store(permissive);
  IdleLoop loop;
  std::vector<HookCall> calls = HookCalls();
  size_t next = 0;
  const uint64_t allocations_before = orvel_bench::AllocationCount();
  for (auto _ : state) {
    HookCall& call = calls[next];
    LRESULT result =
        LowLevelKeyboardProc(HC_ACTION, call.message, reinterpret_cast<LPARAM>(&call.record));
    benchmark::DoNotOptimize(result);
    if (++next == calls.size()) next = 0;
  }
  const double allocations =
      static_cast<double>(orvel_bench::AllocationCount() - allocations_before);
  state.counters["allocs_per_event"] =
      benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
}

void BM_HookProcedureStrict(benchmark::State& state) { RunHook(state, false); }
void BM_HookProcedurePermissive(benchmark::State& state) { RunHook(state, true); }

BENCHMARK(BM_HookProcedureStrict);
BENCHMARK(BM_HookProcedurePermissive);

}  // namespace
