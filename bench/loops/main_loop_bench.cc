// The multi-threaded main loop's task delivery: tasks posted from another thread until the last
// has run on the loop's thread, which waits for them in its message loop (its wake message is
// measured). With 1 task, the latency of one delivery; with 100 in a burst, what one wake message
// per turn costs (they share it). Goal: under 1 ms for one task. The loop ticks every log of
// other programs' messages after each message it takes: with 14 logs registered (about as many as
// a run makes) and no flood under way, a burst costs within 10% of what it costs with none.
//
// The external pump's delayed engine work while another program floods the main thread: runs of
// an engine task that posts itself again 33 ms after each run, over one second of real time, with
// no flood and with three racing posters keeping the queue at the real quota (10,000). Goal: the
// flood costs at most a third of the runs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/sim/windows_sim.h"
#include "shell/foreign_message_log.h"
#include "shell/main_message_loop_external_pump_win.h"
#include "shell/main_message_loop_multithreaded_win.h"
#include "tests/support/message_flood.h"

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

struct Ticks {
  std::chrono::steady_clock::time_point end;  // of the second measured
  std::atomic<int> runs{0};
};

void PostTick(std::shared_ptr<Ticks> ticks) {
  CefPostDelayedTask(TID_UI, base::BindOnce(
                                 [](std::shared_ptr<Ticks> ticks) {
                                   if (std::chrono::steady_clock::now() >= ticks->end) return;
                                   ++ticks->runs;
                                   PostTick(std::move(ticks));
                                 },
                                 std::move(ticks)),
                     33);
}

void AskPumpForWork(CefThreadId thread_id, int64_t delay_ms, void* pump) {
  if (thread_id != TID_UI) return;
  static_cast<client::MainMessageLoopExternalPump*>(pump)->OnScheduleMessagePumpWork(delay_ms);
}

void BM_PumpDelayedWorkUnderFlood(benchmark::State& state) {
  cef_sim::SetLogSink([](const cef_sim::LogRecord&) {});
  win_sim::Reset();
  win_sim::SetPostQuota(10000);
  win_sim::SetClockFollowsRealTime(true);
  const bool flooded = state.range(0) != 0;
  double runs = 0;
  for (auto _ : state) {
    cef_sim::ScopedEngineThreads threads(cef_sim::EngineThreadsOptions{.virtual_clock = false});
    auto pump = client::MainMessageLoopExternalPumpWin::Create();
    cef_sim::SetQueueWakeHook(&AskPumpForWork, pump.get());
    std::unique_ptr<orvel_test::MessageFlood> flood;
    if (flooded) {
      orvel_test::FloodOptions racing_posters;
      racing_posters.posters = 3;
      flood = std::make_unique<orvel_test::MessageFlood>(GetCurrentThreadId(), racing_posters);
      if (!flood->WaitUntilFull()) state.SkipWithError("the queue never filled");
    }
    auto ticks = std::make_shared<Ticks>();
    ticks->end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    PostTick(ticks);
    // Runs when the pump next does the engine's work after the second.
    CefPostDelayedTask(TID_UI, base::BindOnce(&client::MainMessageLoopExternalPumpWin::Quit,
                                              base::Unretained(pump.get())),
                       1000);
    pump->Run();
    runs += ticks->runs;
    if (flood && !flood->running()) state.SkipWithError("the flood ended before the second");
    flood.reset();
    cef_sim::SetQueueWakeHook(nullptr, nullptr);
  }
  state.counters["runs_per_s"] = benchmark::Counter(runs / static_cast<double>(state.iterations()));
  win_sim::Reset();
  cef_sim::SetLogSink(nullptr);
}
BENCHMARK(BM_PumpDelayedWorkUnderFlood)
    ->ArgName("flood")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
