// The multi-threaded main loop's task delivery: tasks posted from another thread until the last
// has run on the loop's thread, which waits for them in its message loop (its wake message is
// measured). With 1 task, the latency of one delivery; with 100 in a burst, what one wake message
// per turn costs (they share it). Goal: under 1 ms for one task. The loop ticks every log of
// other programs' messages after each message it takes: with 14 logs registered (about as many as
// a run makes) and no flood under way, a burst costs within 10% of what it costs with none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/sim/win_sim.h"
#include "shell/foreign_message_log.h"
#include "shell/main_message_loop_multithreaded_win.h"

namespace {

void BM_TaskFromAnotherThread(benchmark::State& state) {
  cef_sim::SetLogSink([](const cef_sim::LogRecord&) {});
  win_sim::Reset();
  const int tasks = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<client::ForeignMessageLog>> logs;
  for (int i = 0; i < state.range(1); ++i) {
    logs.push_back(std::make_unique<client::ForeignMessageLog>("Log " + std::to_string(i)));
  }
  std::promise<client::MainMessageLoopMultithreadedWin*> made;
  // The loop's own thread: it makes the loop, and runs it until the benchmark quits it.
  std::thread loop_thread([&made] {
    client::MainMessageLoopMultithreadedWin loop;
    made.set_value(&loop);
    loop.Run();
  });
  client::MainMessageLoopMultithreadedWin* loop = made.get_future().get();

  std::atomic<int> ran{0};
  int expected = 0;
  for (auto _ : state) {
    for (int i = 0; i < tasks; ++i) loop->PostClosure(base::BindOnce([&ran] { ++ran; }));
    expected += tasks;
    while (ran.load() < expected) std::this_thread::yield();
  }
  loop->Quit();
  loop_thread.join();
  if (ran.load() != expected) state.SkipWithError("tasks were lost");
  state.SetItemsProcessed(state.iterations() * tasks);
  win_sim::Reset();
  cef_sim::SetLogSink(nullptr);
}
BENCHMARK(BM_TaskFromAnotherThread)
    ->ArgNames({"tasks", "logs"})
    ->ArgsProduct({{1, 100}, {0, 14}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
