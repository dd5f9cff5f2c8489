// The keyboard filter's decision per key event. Goal: well under a microsecond and no heap
// allocation per event (the hook runs on the UI thread, and Windows drops a hook that answers
// late).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/keyboard/alloc_counter.h"
#include "bench/keyboard/typing_sequence.h"
#include "lockdown/orvel_key_rules.h"
#include "platform/cef/cef_logging.h"

namespace {

namespace kr = orvel_key_rules;
using orvel_bench::MixedTyping;

void RunDecisions(benchmark::State& state, const kr::FixedKeyPolicy& policy) {
  cef_logging::SetMinLogLevel(cef_logging::LOGGING_WARNING);  // as in normal runs
  const std::vector<kr::KeyEvent> events = MixedTyping();
  kr::KeyState key_state;
  size_t next = 0;
  const uint64_t allocations_before = orvel_bench::AllocationCount();
  for (auto _ : state) {
    kr::KeyDecision decision = kr::DecideKeyEvent(events[next], policy, key_state);
    benchmark::DoNotOptimize(decision);
    if (++next == events.size()) next = 0;
  }
  const double allocations =
      static_cast<double>(orvel_bench::AllocationCount() - allocations_before);
  state.counters["allocs_per_event"] =
      benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
}

void BM_KeyDecisionStrict(benchmark::State& state) { RunDecisions(state, kr::FixedKeyPolicy{}); }

void BM_KeyDecisionPermissive(benchmark::State& state) {
  kr::FixedKeyPolicy policy;
  policy.permissive = true;
  RunDecisions(state, policy);
}

BENCHMARK(BM_KeyDecisionStrict);
BENCHMARK(BM_KeyDecisionPermissive);

}  // namespace
