#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/sim/system_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/windows.h"
#include "shell/foreign_message_log.h"
#include "shell/browser_process_app.h"
#include "shell/main_message_loop_external_pump_win.h"
#include "shell/main_message_loop_std.h"

#include "tests/support/fresh_process.h"
#include "tests/support/message_flood.h"

namespace {

// The pump's wake, and its timer's id.
constexpr UINT kMsgWake = WM_USER + 1;
constexpr UINT_PTR kPumpTimerId = 1;

// What a step of the pump's takes at most, far above a normal run (milliseconds) even on a busy
// machine: a broken guard fails the test within seconds.
constexpr std::chrono::seconds kPumpStepLimit{5};

class MainMessageLoopTest : public testing::Test {
 protected:
  // No flood of ignored messages goes on from an earlier test: each test's first one has its line.
  void SetUp() override {
    win_sim::Reset();
    client::ForeignMessageLog::FlushAll();
  }
  void TearDown() override { win_sim::Reset(); }
};

// Slices of engine work (CefDoMessageLoopWork calls) since it was made.
class SliceCounter {
 public:
  int slices() const { return cef_sim::UiWorkSliceCount() - start_; }

 private:
  const int start_ = cef_sim::UiWorkSliceCount();
};

// Dispatches every message waiting for this thread (timers only when due). Should they not end
// (a loop that wakes itself for good), it fails after the step limit.
void DispatchPending() {
  const auto limit = std::chrono::steady_clock::now() + kPumpStepLimit;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ASSERT_NE(msg.message, static_cast<UINT>(WM_QUIT));
    DispatchMessageW(&msg);
    ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the thread's messages do not end";
  }
}

std::vector<win_sim::TimerInfo> TimersOf(HWND hwnd) {
  std::vector<win_sim::TimerInfo> timers;
  for (const auto& timer : win_sim::Timers()) {
    if (timer.hwnd == hwnd)
      timers.push_back(timer);
  }
  return timers;
}

HWND PumpWindow() {
  const auto windows = win_sim::WindowsOfClass(L"CEFMainTargetHWND");
  return windows.size() == 1 ? windows.front() : nullptr;
}

// A message-only window of the test's own on this thread.
HWND MakeTestWindow(const wchar_t* class_name, WNDPROC procedure) {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = class_name;
  RegisterClassExW(&window_class);  // or made by an earlier test
  return CreateWindowExW(0, class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

constexpr UINT kRunAction = WM_USER + 70;

std::function<void()>& WindowAction() {
  static std::function<void()> action;
  return action;
}

LRESULT CALLBACK ActionWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunAction) {
    if (WindowAction()) WindowAction()();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// A message-only window of the test's own on this thread: a kRunAction message to it runs
// `action`, at its place in the queue.
HWND MakeActionWindow(std::function<void()> action) {
  WindowAction() = std::move(action);
  return MakeTestWindow(L"PumpTestActions", ActionWindowProc);
}

TEST_F(MainMessageLoopTest, StandardLoopRunsUntilQuit) {
  RUN_IN_FRESH_PROCESS();  // the engine starts once per process
  CefSettings settings;
  ASSERT_TRUE(CefInitialize(CefMainArgs(), settings, nullptr, nullptr));
  {
    client::MainMessageLoopStd loop;
    EXPECT_EQ(client::MainMessageLoop::Get(), &loop);
    bool on_io = true;
    CefPostTask(TID_IO, base::BindOnce([&] { on_io = loop.RunsTasksOnCurrentThread(); }));
    bool ran = false;
    loop.PostClosure(base::BindOnce([&] {
      ran = loop.RunsTasksOnCurrentThread();
      loop.Quit();
    }));
    EXPECT_EQ(loop.Run(), 0);
    EXPECT_TRUE(ran);
    ASSERT_TRUE(cef_sim::RunUntilIdle());
    EXPECT_FALSE(on_io);
  }
  EXPECT_EQ(client::MainMessageLoop::Get(), nullptr);
  CefShutdown();
}

TEST_F(MainMessageLoopTest, TaskForAStoppedEngineIsReleasedAndLogged) {
  client::MainMessageLoopStd loop;  // the engine's threads do not run
  cef_sim::ScopedLogCapture capture;
  auto marker = std::make_shared<int>(0);
  std::weak_ptr<int> watch = marker;
  bool ran = false;
  loop.PostClosure(base::BindOnce([&ran](std::shared_ptr<int>) { ran = true; }, std::move(marker)));
  EXPECT_FALSE(ran);
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(capture.Contains("Main loop task dropped", cef_logging::LOGGING_WARNING));
}

TEST(MainMessageLoopDeathTest, OneLoopPerProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  client::MainMessageLoopStd first;
  EXPECT_DEATH({ client::MainMessageLoopStd second; }, "Check failed: registered");
  EXPECT_EQ(client::MainMessageLoop::Get(), &first);
}

// The slices of work begun when the engine's last request to the pump returned.
std::atomic<int> g_slices_at_last_request{-1};

constexpr UINT kEndTheRun = WM_USER + 71;

LRESULT CALLBACK RunLimitWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kEndTheRun) {
    ADD_FAILURE() << "the run did not end in time";
    reinterpret_cast<client::MainMessageLoopExternalPumpWin*>(
        GetWindowLongPtrW(hwnd, GWLP_USERDATA))
        ->Quit();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Runs the pump on this thread. Should the run not end within twice the step limit (a broken
// guard), a sent message, which no flood holds back, ends it, and the test fails.
int RunWithLimit(client::MainMessageLoopExternalPumpWin& pump) {
  const HWND window = MakeTestWindow(L"PumpTestRunLimit", RunLimitWindowProc);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&pump));
  struct Limit {
    explicit Limit(HWND window) : window(window) {}
    HWND window;
    std::mutex mutex;
    std::condition_variable ended_cv;
    bool ended = false;
    std::thread watch{[this] {
      std::unique_lock<std::mutex> lock(mutex);
      if (ended_cv.wait_for(lock, 2 * kPumpStepLimit, [this] { return ended; })) return;
      lock.unlock();
      SendMessageW(window, kEndTheRun, 0, 0);
    }};
    // However the run ends, also by an exception.
    ~Limit() {
      {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
      }
      ended_cv.notify_all();
      watch.join();
      DestroyWindow(window);
    }
  } limit(window);
  return pump.Run();
}

// The engine's scheduling hook, handed to the pump as the browser application hands it.
void AskPumpForWork(CefThreadId thread_id, int64_t delay_ms, void* pump) {
  if (thread_id == TID_UI) {
    static_cast<client::MainMessageLoopExternalPump*>(pump)->OnScheduleMessagePumpWork(delay_ms);
    g_slices_at_last_request = cef_sim::UiWorkSliceCount();
  }
}

class ExternalPumpTest : public MainMessageLoopTest {
 protected:
  // The engine tells the pump nothing unless a test hands it the pump (EngineAsksThePump).
  void SetUp() override {
    MainMessageLoopTest::SetUp();
    cef_sim::SetQueueWakeHook(nullptr, nullptr);
    pump_ = client::MainMessageLoopExternalPumpWin::Create();
    hwnd_ = PumpWindow();
    ASSERT_NE(hwnd_, nullptr);
  }
  void TearDown() override {
    cef_sim::SetQueueWakeHook(nullptr, nullptr);
    pump_.reset();
    WindowAction() = nullptr;
    MainMessageLoopTest::TearDown();
  }

  void EngineAsksThePump() { cef_sim::SetQueueWakeHook(&AskPumpForWork, pump_.get()); }

  // Time passes: both clocks move on together, the engine's first, so that the engine's work
  // falling due waits for the pump when the pump's time comes (the engine announces nothing then).
  static void TimePasses(int64_t ms) {
    ASSERT_TRUE(cef_sim::AdvanceClockWithoutRunning(ms));
    win_sim::AdvanceClock(static_cast<uint64_t>(ms));
  }

  cef_sim::ScopedEngineThreads threads_;  // this thread is the UI thread
  std::unique_ptr<client::MainMessageLoopExternalPumpWin> pump_;
  HWND hwnd_ = nullptr;
  const DWORD pump_thread_ = GetCurrentThreadId();
};

TEST_F(ExternalPumpTest, MessageOnlyWindowCarriesTheLoop) {
  const auto info = win_sim::GetWindowInfo(hwnd_);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->message_only);
  EXPECT_EQ(info->style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
  EXPECT_EQ(info->title, L"");
  EXPECT_EQ(info->user_data, reinterpret_cast<LONG_PTR>(pump_.get()));
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  EXPECT_TRUE(GetClassInfoExW(win_sim::LibraryModule(), L"CEFMainTargetHWND", &window_class));
  EXPECT_EQ(client::MainMessageLoopExternalPump::Get(), pump_.get());
  EXPECT_EQ(client::MainMessageLoop::Get(), pump_.get());

  pump_.reset();
  EXPECT_FALSE(win_sim::GetWindowInfo(hwnd_));
  EXPECT_EQ(client::MainMessageLoopExternalPump::Get(), nullptr);
  EXPECT_EQ(client::MainMessageLoop::Get(), nullptr);
}

TEST_F(ExternalPumpTest, ImmediateRequestRunsOneSliceThenWaitsAtMost33Milliseconds) {
  SliceCounter counter;
  pump_->OnScheduleMessagePumpWork(0);
  EXPECT_EQ(counter.slices(), 0);  // only a message so far, from any thread
  DispatchPending();
  EXPECT_EQ(counter.slices(), 1);

  // Afterwards a placeholder request ends as a 33 ms timer.
  auto timers = TimersOf(hwnd_);
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0].id, 1u);
  EXPECT_EQ(timers[0].elapse, 33u);

  win_sim::AdvanceClock(32);
  DispatchPending();
  EXPECT_EQ(counter.slices(), 1);
  win_sim::AdvanceClock(1);
  DispatchPending();
  EXPECT_EQ(counter.slices(), 2);
  EXPECT_EQ(TimersOf(hwnd_).size(), 1u);  // and waits again
}

TEST_F(ExternalPumpTest, LongDelayIsCappedAndPlaceholderKeepsThePendingTimer) {
  SliceCounter counter;
  pump_->OnScheduleMessagePumpWork(500);
  DispatchPending();
  EXPECT_EQ(counter.slices(), 0);
  auto timers = TimersOf(hwnd_);
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0].elapse, 33u);
  const auto due = timers[0].due_ms;

  win_sim::AdvanceClock(20);
  pump_->OnScheduleMessagePumpWork(client::MainMessageLoopExternalPump::kTimerDelayPlaceholder);
  DispatchPending();
  timers = TimersOf(hwnd_);
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0].due_ms, due);
  EXPECT_EQ(counter.slices(), 0);

  // A shorter request replaces the timer.
  pump_->OnScheduleMessagePumpWork(20);
  DispatchPending();
  timers = TimersOf(hwnd_);
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0].elapse, 20u);
  win_sim::AdvanceClock(20);
  DispatchPending();
  EXPECT_EQ(counter.slices(), 1);
}

TEST_F(ExternalPumpTest, RequestDuringAWorkSliceLeadsToOneMoreImmediateSlice) {
  SliceCounter counter;
  int nested_requests = 0;
  // A task of the first slice asks for work, and a nested loop (a modal one's) takes the request
  // at once.
  CefPostTask(TID_UI, base::BindOnce([&] {
                ++nested_requests;
                pump_->OnScheduleMessagePumpWork(0);
                DispatchPending();
              }));
  pump_->OnScheduleMessagePumpWork(0);
  DispatchPending();
  EXPECT_EQ(nested_requests, 1);
  EXPECT_EQ(counter.slices(), 2);  // the slice itself and one more right after it
  EXPECT_EQ(TimersOf(hwnd_).size(), 1u);
}

TEST_F(ExternalPumpTest, RunPumpsUntilQuitThenGivesTheEngineHalfASecond) {
  SliceCounter counter;
  pump_->OnScheduleMessagePumpWork(0);
  CefPostTask(TID_UI, base::BindOnce([&] { pump_->Quit(); }));
  const auto start = win_sim::ClockMs();
  EXPECT_EQ(RunWithLimit(*pump_), 0);
  EXPECT_EQ(counter.slices(), 1 + 10);
  EXPECT_GE(win_sim::ClockMs() - start, 500u);
  // The engine's last slices also run the pump's own leftover requests, which may arm the timer
  // again: it goes with the pump.
  pump_.reset();
  EXPECT_TRUE(win_sim::Timers().empty());
}

// Another program posts WM_QUIT to the loop's thread, as any program can, with a code of its own:
// the loop logs it and goes on to the messages behind it; only its own Quit ends it. So also in a
// later run, after one that ended while its quit was marked (a task threw after Quit): that run's
// quit is spent.
TEST_F(ExternalPumpTest, WmQuitThatAnotherProgramPostsEndsNothing) {
  bool action_ran = false;
  const HWND window = MakeActionWindow([&] {
    action_ran = true;
    pump_->Quit();
  });
  ASSERT_NE(window, nullptr);
  for (const bool after_a_run : {false, true}) {
    SCOPED_TRACE(after_a_run ? "a later run" : "the first run");
    client::ForeignMessageLog::FlushAll();  // the first run's WM_QUIT is no flood of this one's
    cef_sim::ScopedLogCapture capture;
    if (after_a_run) {
      CefPostTask(TID_UI, base::BindOnce([&] {
                    pump_->Quit();
                    throw std::runtime_error("a task failed");
                  }));
      pump_->OnScheduleMessagePumpWork(0);
      EXPECT_THROW(RunWithLimit(*pump_), std::runtime_error);
    }
    const DWORD loop_thread = GetCurrentThreadId();
    std::thread([loop_thread] {
      EXPECT_TRUE(PostThreadMessageW(loop_thread, WM_QUIT, 7, 0));
    }).join();
    bool work_ran = false;
    CefPostTask(TID_UI, base::BindOnce([&] { work_ran = true; }));
    pump_->OnScheduleMessagePumpWork(0);
    action_ran = false;
    ASSERT_TRUE(PostMessageW(window, kRunAction, 0, 0));  // behind the WM_QUIT

    EXPECT_EQ(RunWithLimit(*pump_), 0);
    EXPECT_TRUE(action_ran) << "the loop ended on another WM_QUIT";
    EXPECT_TRUE(work_ran);
    EXPECT_TRUE(capture.Contains("ignored a WM_QUIT that it did not post (code 7)",
                                 cef_logging::LOGGING_WARNING));
  }
}

// The flood another program makes: its message, and whether it wins every race for a place its
// owner frees in the full queue (every post of the program's own is refused) or races as plain
// posters do (some of the pump's wakes get in, behind the whole queue).
struct FloodKind {
  UINT message;
  bool wins_every_race;
};

class ExternalPumpFloodTest : public ExternalPumpTest, public testing::WithParamInterface<FloodKind> {
 protected:
  // Another program floods the loop's thread from three threads of its own, together faster than
  // the loop takes messages, so that the queue stays full, until `limit` should the test go wrong.
  std::unique_ptr<orvel_test::MessageFlood> StartFlood(std::chrono::milliseconds limit,
                                                       std::function<void()> on_limit = nullptr) {
    return std::make_unique<orvel_test::MessageFlood>(
        pump_thread_, orvel_test::FloodOptions{.message = GetParam().message,
                                               .posters = 3,
                                               .wins_every_race = GetParam().wins_every_race,
                                               .limit = limit,
                                               .on_limit = std::move(on_limit)});
  }
  // The pump's own wakes: refused by the full queue, and taken by the loop.
  std::string OwnWakes() const {
    size_t taken = 0;
    for (UINT message : win_sim::MessagesOf(hwnd_)) taken += message == kMsgWake;
    return "the pump's wakes refused: " + std::to_string(win_sim::RefusedPosts(pump_thread_)) +
           ", taken: " + std::to_string(taken);
  }
};

// Another program of the same user keeps the main thread's queue full, so that the engine's
// requests cannot wake the loop (from its own threads, or the pump's own after a slice), nor a
// WM_QUIT end it: the engine's work and the quit still run during the flood, between the messages
// the loop takes, also when the flood is of WM_QUIT, which the loop skips. Where the flood wins
// every race, no wake of the pump's gets in: a loop that skipped WM_QUIT inside itself, without
// coming back for the kept request, would not run the work while the flood lasts. The foreign
// WM_QUIT is logged once while the Windows clock stands still (a flood's first line; counts come
// once a second); a full queue refusing the pump's wake is no failure and writes nothing.
TEST_P(ExternalPumpFloodTest, EnginesWorkAndQuitRunWhileAnotherProgramFillsTheQueue) {
  constexpr UINT kFloodTaken = WM_USER + 50;
  win_sim::SetPostQuota(32);
  EngineAsksThePump();
  cef_sim::ScopedLogCapture capture;
  const DWORD loop_thread = pump_thread_;
  std::unique_ptr<orvel_test::MessageFlood> flood;
  std::thread engine;
  bool ran_while_full = false;
  CefPostTask(TID_UI, base::BindOnce([&] {
                // The flood's first messages, then a mark whose going shows the loop took them.
                for (int i = 0; i < 3; ++i) {
                  PostThreadMessageW(loop_thread, GetParam().message, 0, 0);
                }
                PostThreadMessageW(loop_thread, kFloodTaken, 0, 0);
                // Should the loop not go on, the test does once the flood is over.
                flood = StartFlood(kPumpStepLimit, [&] {
                  pump_->OnScheduleMessagePumpWork(0);
                  PostThreadMessageW(loop_thread, WM_QUIT, 0, 0);
                });
                ASSERT_TRUE(flood->WaitUntilFull());
                // The engine posts its work from one of its threads once the loop takes the
                // flood's messages.
                engine = std::thread([&] {
                  EXPECT_TRUE(orvel_test::WaitUntil(
                      [&] {
                        for (UINT message : win_sim::QueuedMessages(loop_thread)) {
                          if (message == kFloodTaken) return false;
                        }
                        return true;
                      },
                      kPumpStepLimit));
                  CefPostTask(TID_UI, base::BindOnce([&] {
                                ran_while_full = flood->running() && flood->WaitUntilFull();
                                pump_->Quit();
                              }));
                });
              }));

  EXPECT_EQ(RunWithLimit(*pump_), 0);
  engine.join();
  EXPECT_TRUE(ran_while_full) << "the engine's work ran only after the flood; " << OwnWakes();
  EXPECT_TRUE(flood->running()) << "the loop ended only after the flood";
  flood->Stop();
  EXPECT_FALSE(flood->reached_limit()) << "the loop did not go on by itself";
  EXPECT_EQ(capture.Count("External pump"), 0u);
  EXPECT_EQ(capture.Count("Main loop: ignored a WM_QUIT that it did not post (code 0)"),
            GetParam().message == WM_QUIT ? 1u : 0u);
  EXPECT_EQ(capture.Count("flood"), 0u) << "no count and no end while the clock stands still";
}

// A delayed task of the engine's that posts itself again, kTickMs later, each time it runs, until
// it is switched off.
struct Ticks {
  static constexpr int64_t kTickMs = 50;
  std::atomic<int> runs{0};
  std::atomic<int> runs_during_flood{0};
  std::atomic<bool> on{true};
  orvel_test::MessageFlood* flood = nullptr;
};

void PostTick(std::shared_ptr<Ticks> ticks) {
  CefPostDelayedTask(TID_UI, base::BindOnce(
                                 [](std::shared_ptr<Ticks> ticks) {
                                   if (!ticks->on) return;
                                   PostTick(ticks);  // before the run counts: on its time
                                   if (ticks->flood && ticks->flood->running()) {
                                     ++ticks->runs_during_flood;
                                   }
                                   ++ticks->runs;
                                 },
                                 std::move(ticks)),
                     Ticks::kTickMs);
}

// The engine announces delayed work once, when it is posted, and the pump's only Windows way back
// to it is WM_TIMER, which never comes while posted messages wait. Under a flood at the real quota
// that does not stop, the delayed work still runs when it is due: time moves on in steps of the
// task's period, once the engine has asked for its next run (time moving while a slice ends would
// delay the run by up to 33 ms), and each run comes before time moves again, while the flood
// lasts. That holds only if the loop does the work whose time has come
// between the messages it takes, and counts each request from when the engine asked, not from
// when a wake that got in behind the whole queue is taken.
TEST_P(ExternalPumpFloodTest, EnginesDelayedWorkRunsWhenDueWhileAFloodLasts) {
  constexpr int kSteps = 10;
  win_sim::SetPostQuota(10000);
  EngineAsksThePump();
  for (const bool flooded : {false, true}) {
    SCOPED_TRACE(flooded ? "during the flood" : "without a flood");
    if (flooded) {
      // A pump of its own: none of the work the last one's end asked for is left.
      cef_sim::SetQueueWakeHook(nullptr, nullptr);
      pump_.reset();
      pump_ = client::MainMessageLoopExternalPumpWin::Create();
      hwnd_ = PumpWindow();
      EngineAsksThePump();
    }
    auto ticks = std::make_shared<Ticks>();
    std::unique_ptr<orvel_test::MessageFlood> flood;
    if (flooded) {
      flood = StartFlood(4 * kPumpStepLimit);  // the steps' limits end it sooner
      ASSERT_TRUE(flood->WaitUntilFull());
      ticks->flood = flood.get();
    }
    PostTick(ticks);
    std::thread time([&] {
      for (int step = 1; step <= kSteps; ++step) {
        // The last slice has ended and the engine has asked for its next work.
        if (!orvel_test::WaitUntil(
                [] { return g_slices_at_last_request == cef_sim::UiWorkSliceCount(); },
                kPumpStepLimit)) {
          ADD_FAILURE() << "step " << step << ": the engine asked for no work";
          break;
        }
        TimePasses(Ticks::kTickMs);
        if (!orvel_test::WaitUntil([&] { return ticks->runs >= step; }, kPumpStepLimit)) {
          ADD_FAILURE() << "step " << step << ": the work due did not run; " << OwnWakes();
          break;
        }
      }
      if (flood) flood->Stop();
      // Asked from this thread: kept, should the flood refuse its wake.
      CefPostTask(TID_UI, base::BindOnce([&] { pump_->Quit(); }));
    });
    EXPECT_EQ(RunWithLimit(*pump_), 0);
    time.join();
    ticks->on = false;
    EXPECT_EQ(ticks->runs, kSteps);
    if (flood) {
      EXPECT_FALSE(flood->reached_limit());
      EXPECT_EQ(ticks->runs_during_flood, kSteps) << OwnWakes();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Floods, ExternalPumpFloodTest,
    testing::Values(FloodKind{WM_NULL, true}, FloodKind{WM_QUIT, true}, FloodKind{WM_NULL, false},
                    FloodKind{WM_QUIT, false}),
    [](const testing::TestParamInfo<FloodKind>& info) {
      return std::string(info.param.message == WM_QUIT ? "WmQuit" : "WmNull") +
             (info.param.wins_every_race ? "WinningEveryRace" : "RacingPosters");
    });

// The engine's request gets into the queue's last place, behind 9,999 messages of another program
// that then keeps the queue full: the pump serves it before the loop takes the flood's messages,
// not when it reaches the wake, whether the work is due at once or its delay passed meanwhile.
TEST_F(ExternalPumpTest, RequestAcceptedBehindAFullQueueRunsBeforeTheQueue) {
  constexpr size_t kQuota = 10000;
  win_sim::SetPostQuota(kQuota);
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // makes the thread's queue
  for (const int64_t delay_ms : {0, 20}) {
    SCOPED_TRACE("a request for work in " + std::to_string(delay_ms) + " ms");
    std::thread([this] {
      for (size_t i = 0; i + 1 < kQuota; ++i) {
        ASSERT_TRUE(PostThreadMessageW(pump_thread_, WM_NULL, 0, 0));
      }
    }).join();
    std::optional<size_t> flood_taken;  // messages taken before the work ran, while it lasted
    std::unique_ptr<orvel_test::MessageFlood> flood;
    CefPostDelayedTask(TID_UI, base::BindOnce([&] {
                         const auto queued = win_sim::QueuedMessages(pump_thread_);
                         const auto wake = std::find(queued.begin(), queued.end(), kMsgWake);
                         if (flood->running() && wake != queued.end()) {
                           flood_taken = kQuota - 1 - static_cast<size_t>(wake - queued.begin());
                         }
                         pump_->Quit();
                       }),
                       delay_ms);
    pump_->OnScheduleMessagePumpWork(delay_ms);
    ASSERT_EQ(win_sim::QueuedMessages(pump_thread_).size(), kQuota);
    ASSERT_EQ(win_sim::QueuedMessages(pump_thread_).back(), kMsgWake);
    if (delay_ms > 0) TimePasses(delay_ms);
    // Should the work wait for time that does not come, the test asks again after the flood.
    flood = std::make_unique<orvel_test::MessageFlood>(
        pump_thread_, orvel_test::FloodOptions{.wins_every_race = true,
                                               .limit = kPumpStepLimit,
                                               .on_limit = [&] {
                                                 pump_->OnScheduleMessagePumpWork(0);
                                               }});

    EXPECT_EQ(RunWithLimit(*pump_), 0);
    ASSERT_TRUE(flood_taken) << "the work waited for the wake behind the queue";
    EXPECT_LE(*flood_taken, 1u);
    flood.reset();
    ASSERT_NO_FATAL_FAILURE(DispatchPending());  // the flood's rest, for the next request
  }
}

// The loop serves a kept request once, then takes the messages queued behind its wake: here
// another program's 6 messages, the wake, and a message that ends the run.
TEST_F(ExternalPumpTest, KeptRequestIsServedOnceNotAfterEveryMessage) {
  win_sim::SetPostQuota(8);
  SliceCounter counter;
  std::optional<int> slices_at_the_end;
  const HWND window = MakeActionWindow([&] {
    slices_at_the_end = counter.slices();
    pump_->Quit();
  });
  ASSERT_NE(window, nullptr);
  std::thread([this] {
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(PostThreadMessageW(pump_thread_, WM_NULL, 0, 0));
  }).join();
  pump_->OnScheduleMessagePumpWork(0);
  ASSERT_TRUE(PostMessageW(window, kRunAction, 0, 0));  // the queue's last place
  pump_->OnScheduleMessagePumpWork(0);                   // kept with the first
  ASSERT_EQ(win_sim::QueuedMessages(pump_thread_).size(), 8u);

  EXPECT_EQ(RunWithLimit(*pump_), 0);
  EXPECT_EQ(slices_at_the_end, 1) << "a slice for each message taken";
}

// The engine's request is refused because the queue is full, the moment another program's flood
// ends: the loop takes the flood's last message and serves the request after it.
TEST_F(ExternalPumpTest, RequestRefusedByAFullQueueRunsAfterTheLoopsNextMessage) {
  std::atomic<bool> ran{false};
  CefPostTask(TID_UI, base::BindOnce([&] {
                ran = true;
                pump_->Quit();
              }));
  bool ran_after_the_flood = false;
  std::thread engine([&] {
    ASSERT_TRUE(win_sim::WaitUntilIdle(pump_thread_));
    win_sim::RefuseNextPost(pump_thread_);
    pump_->OnScheduleMessagePumpWork(0);
    PostThreadMessageW(pump_thread_, WM_NULL, 0, 0);  // the flood's last message
    ran_after_the_flood = orvel_test::WaitUntil([&] { return ran.load(); }, kPumpStepLimit);
    // Should the request be lost, the engine asks again, and the run ends.
    if (!ran_after_the_flood) pump_->OnScheduleMessagePumpWork(0);
  });
  EXPECT_EQ(RunWithLimit(*pump_), 0);
  engine.join();
  EXPECT_TRUE(ran_after_the_flood);
}

// Another program can find the loop's window, see what its messages carry (with a global hook)
// and post it the same, or any values, or a WM_TIMER of its timer, every 10 ms: the engine's work
// due at 20 ms still runs at 20 ms, and no such message runs a slice of work before.
TEST_F(ExternalPumpTest, MessagesThatAnotherProgramPostsNeitherPutOffNorMakeTheEnginesWork) {
  EngineAsksThePump();
  struct Forgery {
    const char* name;
    UINT message;
    bool as_seen;  // the pump's own wake's values, as the hook saw them
    WPARAM wparam;
    LPARAM lparam;
  };
  const Forgery forgeries[] = {
      {"the pump's wake as seen, asking 33 ms", kMsgWake, true, 0, 33},
      {"a wake asking now", kMsgWake, false, 0, 0},
      {"a wake of other values", kMsgWake, false, 0x5EC2E7, -1},
      {"the pump's WM_TIMER", WM_TIMER, false, kPumpTimerId, 0},
  };
  for (const Forgery& forgery : forgeries) {
    SCOPED_TRACE(forgery.name);
    const uint64_t start = win_sim::ClockMs();
    std::optional<uint64_t> ran_at;
    CefPostDelayedTask(TID_UI, base::BindOnce([&] { ran_at = win_sim::ClockMs() - start; }), 20);
    win_sim::ClearMessageLog();
    ASSERT_NO_FATAL_FAILURE(DispatchPending());  // the engine's request
    WPARAM wparam = forgery.wparam;
    if (forgery.as_seen) {
      bool seen = false;
      for (const auto& call : win_sim::ProcedureCalls()) {
        if (call.hwnd == hwnd_ && call.message == kMsgWake) {
          wparam = call.wparam;
          seen = true;
        }
      }
      ASSERT_TRUE(seen);
    }
    SliceCounter counter;
    for (int64_t elapsed = 0; elapsed <= 40; elapsed += 10) {
      std::thread([&] { PostMessageW(hwnd_, forgery.message, wparam, forgery.lparam); }).join();
      ASSERT_NO_FATAL_FAILURE(DispatchPending());
      if (elapsed < 20) EXPECT_EQ(counter.slices(), 0) << "at " << elapsed << " ms";
      ASSERT_NO_FATAL_FAILURE(TimePasses(10));
      ASSERT_NO_FATAL_FAILURE(DispatchPending());
    }
    EXPECT_EQ(ran_at, 20u);
  }
}

// A task that throws leaves the pump working: later requests still run the engine's work.
TEST_F(ExternalPumpTest, EngineWorkRunsOnAfterATaskThrew) {
  CefPostTask(TID_UI, base::BindOnce([] { throw std::runtime_error("a task failed"); }));
  pump_->OnScheduleMessagePumpWork(0);
  EXPECT_THROW(DispatchPending(), std::runtime_error);

  bool ran = false;
  CefPostTask(TID_UI, base::BindOnce([&] { ran = true; }));
  pump_->OnScheduleMessagePumpWork(0);
  DispatchPending();
  EXPECT_TRUE(ran);
}

TEST_F(MainMessageLoopTest, ExternalPumpServesTheEnginesSchedulingRequests) {
  RUN_IN_FRESH_PROCESS();  // the engine starts once per process
  // The engine asks the browser application for work whenever a UI task is posted.
  CefRefPtr<client::BrowserProcessApp> app =
      new client::BrowserProcessApp(client::BrowserDelegateSet());
  auto pump = client::MainMessageLoopExternalPumpWin::Create();
  CefSettings settings;
  settings.external_message_pump = 1;
  ASSERT_TRUE(CefInitialize(CefMainArgs(), settings, app, nullptr));

  bool ran = false;
  pump->PostClosure(base::BindOnce([&] { ran = true; }));
  CefPostTask(TID_UI, base::BindOnce([&] { pump->Quit(); }));
  EXPECT_EQ(RunWithLimit(*pump), 0);
  EXPECT_TRUE(ran);
  CefShutdown();
}

}  // namespace
