// Timers as another program meets them, and the clock as it follows real time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/platform/win/window_fixture.h"
#include "tests/support/wait_until.h"

namespace {

using TimersTest = WindowTest;
using orvel_test::WaitUntil;

std::atomic<int> g_chosen_calls{0};
std::atomic<int> g_timer_calls{0};

// A function of another program's choosing, named by a WM_TIMER it forges.
void CALLBACK ChosenFunction(HWND, UINT, UINT_PTR, DWORD) { ++g_chosen_calls; }
void CALLBACK TimerProcedure(HWND, UINT, UINT_PTR, DWORD) { ++g_timer_calls; }

// Dispatches what is waiting without blocking.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Another program posts WM_TIMER with any lParam: DispatchMessageW calls a procedure only for a
// timer the thread set with it, and a WM_TIMER that names an unknown one goes nowhere, as the
// procedure would have taken it instead of the window. One without a procedure reaches the window
// procedure as any posted message does. The thread's own timers still run their procedures.
TEST_F(TimersTest, ForgedTimerMessageRunsNoProcedure) {
  HWND hwnd = Create();
  ASSERT_EQ(SetTimer(hwnd, 7, 50, TimerProcedure), 7u);
  const UINT_PTR thread_timer = SetTimer(nullptr, 0, 50, TimerProcedure);
  ASSERT_NE(thread_timer, 0u);
  std::vector<std::pair<WPARAM, LPARAM>> window_timers;
  *handler() = [&](HWND, UINT message, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
    if (message == WM_TIMER) window_timers.emplace_back(wparam, lparam);
    return std::nullopt;
  };
  const DWORD self = GetCurrentThreadId();

  struct Case {
    const char* name;
    bool to_window;  // else a thread message
    UINT_PTR id;
    TIMERPROC procedure;
    bool window_sees;
  };
  const Case cases[] = {
      {"a function of its choice, to the window", true, 7, ChosenFunction, false},
      {"a function of its choice, as a thread message", false, thread_timer, ChosenFunction,
       false},
      {"no procedure, to the window", true, 9, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_chosen_calls = 0;
    g_timer_calls = 0;
    window_timers.clear();
    const auto lparam = reinterpret_cast<LPARAM>(c.procedure);
    std::thread another_program([&] {
      EXPECT_TRUE(c.to_window ? PostMessageW(hwnd, WM_TIMER, c.id, lparam)
                              : PostThreadMessageW(self, WM_TIMER, c.id, lparam));
    });
    another_program.join();
    Pump();
    EXPECT_EQ(g_chosen_calls, 0) << "the forged procedure ran on the thread";
    EXPECT_EQ(g_timer_calls, 0);
    if (c.window_sees) {
      EXPECT_EQ(window_timers, (std::vector<std::pair<WPARAM, LPARAM>>{{c.id, 0}}));
    } else {
      EXPECT_TRUE(window_timers.empty());
    }
  }

  window_timers.clear();
  win_sim::AdvanceClock(50);
  Pump();
  EXPECT_EQ(g_timer_calls, 2) << "the thread's own timers run their procedures";
  EXPECT_TRUE(window_timers.empty()) << "in place of the window procedure";
}

// While the clock follows real time it never runs ahead of it, whether a thread waits with a
// 33 ms timer of its own (which then comes about 30 times a second) or another thread posts to it
// as fast as it can; off, it stands still. Each case watches a thread for a stretch of real time.
TEST_F(TimersTest, ClockFollowsRealTimeAndNeverRunsAhead) {
  using Clock = std::chrono::steady_clock;
  constexpr UINT kPeriodMs = 33;
  struct Case {
    const char* name;
    bool follows;
    bool posted_to;
    std::chrono::milliseconds watched;
  };
  const Case cases[] = {
      {"follows, waiting with a timer", true, false, std::chrono::milliseconds(500)},
      {"follows, posted to as fast as another thread can", true, true,
       std::chrono::milliseconds(250)},
      {"stands still", false, false, std::chrono::milliseconds(150)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win_sim::Reset();
    win_sim::SetClockFollowsRealTime(c.follows);
    std::atomic<int> timers{0};
    std::promise<DWORD> ready;
    std::thread waiter([&] {
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the thread's queue
      SetTimer(nullptr, 0, kPeriodMs, nullptr);
      ready.set_value(GetCurrentThreadId());
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER) ++timers;
      }
    });
    const DWORD waiter_id = ready.get_future().get();
    std::atomic<bool> stop{false};
    std::thread poster;
    if (c.posted_to) {
      poster = std::thread([&] {
        while (!stop) PostThreadMessageW(waiter_id, WM_USER, 0, 0);
      });
    }

    const auto outer_start = Clock::now();
    const std::uint64_t clock_start = win_sim::ClockMs();
    const int timers_start = timers;
    const auto inner_start = Clock::now();
    std::this_thread::sleep_for(c.watched);
    const auto inner_end = Clock::now();
    const int timers_end = timers;
    const std::uint64_t clock_end = win_sim::ClockMs();
    const auto outer_end = Clock::now();
    stop = true;
    if (poster.joinable()) poster.join();
    // The queue may still be full of the poster's messages.
    EXPECT_TRUE(WaitUntil([&] { return PostThreadMessageW(waiter_id, WM_QUIT, 0, 0) != FALSE; }));
    waiter.join();

    const auto whole_ms = [](Clock::duration d) {
      return static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    const std::uint64_t moved = clock_end - clock_start;
    const std::uint64_t fired = static_cast<std::uint64_t>(timers_end - timers_start);
    if (!c.follows) {
      EXPECT_EQ(moved, 0u);
      EXPECT_EQ(fired, 0u);
      continue;
    }
    // The whole milliseconds between the two readings, give or take the one each may round off.
    EXPECT_LE(moved, whole_ms(outer_end - outer_start) + 1) << "the clock ran ahead of real time";
    EXPECT_GE(moved + 1, whole_ms(inner_end - inner_start)) << "the clock fell behind real time";
    EXPECT_LE(fired, moved / kPeriodMs + 1);
    if (!c.posted_to) {
      // A wake that comes late on a busy machine makes the next tick late: half is far below.
      EXPECT_GE(fired, moved / kPeriodMs / 2) << "the timer did not come with real time";
    }
  }
}

// A thread that runs a loop of its own waits for its tasks, not in GetMessageW: while the clock
// follows real time, it is told when its timer falls due, and takes the WM_TIMER itself.
TEST_F(TimersTest, LoopOfItsOwnIsToldWhenItsTimerIsDue) {
  constexpr int kTicks = 3;
  win_sim::SetClockFollowsRealTime(true);
  std::mutex mutex;
  std::condition_variable told;
  bool arrived = false;
  std::promise<DWORD> ready;
  std::promise<int> timers;
  std::thread loop([&] {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the thread's queue
    win_sim::SetMessageArrivalCallback(GetCurrentThreadId(), [&] {
      std::lock_guard<std::mutex> lock(mutex);
      arrived = true;
      told.notify_all();
    });
    SetTimer(nullptr, 0, 33, nullptr);
    ready.set_value(GetCurrentThreadId());
    int taken = 0;
    const auto limit = std::chrono::steady_clock::now() + orvel_test::kSafetyLimit;
    while (taken < kTicks) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (!told.wait_until(lock, limit, [&] { return arrived; })) break;
        arrived = false;
      }
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) taken += msg.message == WM_TIMER;
    }
    win_sim::SetMessageArrivalCallback(GetCurrentThreadId(), nullptr);
    timers.set_value(taken);
  });
  ready.get_future().wait();
  const auto real_start = std::chrono::steady_clock::now();
  const std::uint64_t clock_start = win_sim::ClockMs();
  loop.join();
  const std::uint64_t moved = win_sim::ClockMs() - clock_start;
  const auto real = std::chrono::steady_clock::now() - real_start;
  EXPECT_EQ(timers.get_future().get(), kTicks) << "the loop was not told of its timer";
  EXPECT_GE(moved, 2u * 33u);
  EXPECT_LE(moved, static_cast<std::uint64_t>(
                       std::chrono::duration_cast<std::chrono::milliseconds>(real).count()) + 1);
}

}  // namespace
