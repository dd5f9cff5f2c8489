#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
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

constexpr UINT kMsgHaveWork = WM_USER + 1;

class MainMessageLoopTest : public testing::Test {
 protected:
  // No flood of ignored messages goes on from an earlier test: each test's first one has its line.
  void SetUp() override {
    win_sim::Reset();
    client::ForeignMessageLog::FlushAll();
  }
  void TearDown() override { win_sim::Reset(); }
};

// Counts slices of engine work: each CefDoMessageLoopWork runs the tasks queued when it starts,
// and this task queues its next run, so it runs exactly once per slice.
class SliceCounter {
 public:
  SliceCounter() { Post(); }
  int slices() const { return slices_; }

 private:
  void Post() {
    CefPostTask(TID_UI, base::BindOnce(
                            [](SliceCounter* self) {
                              ++self->slices_;
                              self->Post();
                            },
                            this));
  }
  int slices_ = 0;
};

// Dispatches every message waiting for this thread (timers only when due).
void DispatchPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ASSERT_NE(msg.message, static_cast<UINT>(WM_QUIT));
    DispatchMessageW(&msg);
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

// The engine's scheduling hook, handed to the pump as the browser application hands it.
void AskPumpForWork(CefThreadId thread_id, int64_t delay_ms, void* pump) {
  if (thread_id == TID_UI) {
    static_cast<client::MainMessageLoopExternalPump*>(pump)->OnScheduleMessagePumpWork(delay_ms);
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
    MainMessageLoopTest::TearDown();
  }

  void EngineAsksThePump() { cef_sim::SetQueueWakeHook(&AskPumpForWork, pump_.get()); }

  // Time passes while the pump waits for its timer: the Windows clock moves on to the timer's due
  // time, if it is later.
  void LetThePumpsTimeCome() const {
    const auto timers = TimersOf(hwnd_);
    const uint64_t now = win_sim::ClockMs();
    if (timers.size() == 1 && timers[0].due_ms > now) win_sim::AdvanceClock(timers[0].due_ms - now);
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
  EXPECT_EQ(pump_->Run(), 0);
  EXPECT_EQ(counter.slices(), 1 + 10);
  EXPECT_GE(win_sim::ClockMs() - start, 500u);
  // The engine's last slices also run the pump's own leftover requests, which may arm the timer
  // again: it goes with the pump.
  pump_.reset();
  EXPECT_TRUE(win_sim::Timers().empty());
}

// Another program posts WM_QUIT to the loop's thread, as any program can, with a code of its own:
// the loop logs it and goes on (the engine's work it asked for runs inside the loop); only its own
// Quit ends it. So also in a later run, after one that ended while its quit was marked (a task
// threw after Quit): that run's quit is spent.
TEST_F(ExternalPumpTest, WmQuitThatAnotherProgramPostsEndsNothing) {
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
      EXPECT_THROW(pump_->Run(), std::runtime_error);
    }
    const DWORD loop_thread = GetCurrentThreadId();
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // makes the thread's queue
    std::thread([loop_thread] {
      EXPECT_TRUE(PostThreadMessageW(loop_thread, WM_QUIT, 7, 0));
    }).join();
    bool ran_after = false;
    CefPostTask(TID_UI, base::BindOnce([&] {
                  ran_after = true;
                  pump_->Quit();
                }));
    pump_->OnScheduleMessagePumpWork(0);  // queued behind the WM_QUIT

    EXPECT_EQ(pump_->Run(), 0);
    EXPECT_TRUE(ran_after) << "the loop ended on another WM_QUIT";
    EXPECT_TRUE(capture.Contains("ignored a WM_QUIT that it did not post (code 7)",
                                 cef_logging::LOGGING_WARNING));
  }
}

// The pump under floods of each message another program may choose.
class ExternalPumpFloodTest : public ExternalPumpTest, public testing::WithParamInterface<UINT> {};

// Another program floods the loop's thread with `message` from threads of its own, together
// faster than the loop takes messages, so that the queue stays full.
std::unique_ptr<orvel_test::MessageFlood> StartFlood(DWORD thread_id, UINT message,
                                                     std::function<void()> on_limit = nullptr) {
  return std::make_unique<orvel_test::MessageFlood>(
      thread_id,
      orvel_test::FloodOptions{.message = message, .posters = 3, .on_limit = std::move(on_limit)});
}

// Another program of the same user keeps the main thread's queue full, so that the engine's
// requests for work cannot be posted (from its own threads, or the pump's own after a slice), nor
// a WM_QUIT: the engine's work and the quit still run during the flood, between the messages the
// loop takes, also when the flood is of WM_QUIT, which the loop skips. The full queue and the
// foreign WM_QUIT are logged once each while the Windows clock stands still (a flood's first
// line; counts come once a second).
TEST_P(ExternalPumpFloodTest, EnginesWorkAndQuitRunWhileAnotherProgramFillsTheQueue) {
  constexpr UINT kFloodTaken = WM_USER + 50;
  win_sim::SetPostQuota(32);
  cef_sim::ScopedLogCapture capture;
  const DWORD loop_thread = GetCurrentThreadId();
  std::unique_ptr<orvel_test::MessageFlood> flood;
  std::thread engine;
  bool ran = false;
  CefPostTask(TID_UI, base::BindOnce([&] {
                // The flood's first messages, then a mark whose going shows the loop took them.
                for (int i = 0; i < 3; ++i) PostThreadMessageW(loop_thread, GetParam(), 0, 0);
                PostThreadMessageW(loop_thread, kFloodTaken, 0, 0);
                // Should the loop not go on, the test does once the flood is over.
                flood = StartFlood(loop_thread, GetParam(), [&] {
                  pump_->OnScheduleMessagePumpWork(0);
                  PostThreadMessageW(loop_thread, WM_QUIT, 0, 0);
                });
                ASSERT_TRUE(flood->WaitUntilFull());
                CefPostTask(TID_UI, base::BindOnce([&] {
                              ran = true;
                              if (flood->running()) EXPECT_TRUE(flood->WaitUntilFull());
                              pump_->Quit();
                            }));
                // The engine asks from one of its threads once the loop takes the flood's
                // messages (the pump's own request after this slice is refused too). A loop that
                // skipped WM_QUIT inside itself would not come back for the request.
                engine = std::thread([&] {
                  EXPECT_TRUE(orvel_test::WaitUntil([&] {
                    for (UINT message : win_sim::QueuedMessages(loop_thread)) {
                      if (message == kFloodTaken) return false;
                    }
                    return true;
                  }));
                  pump_->OnScheduleMessagePumpWork(0);
                });
              }));
  pump_->OnScheduleMessagePumpWork(0);

  EXPECT_EQ(pump_->Run(), 0);
  engine.join();
  EXPECT_TRUE(flood->running()) << "the loop ended only after the flood";
  flood->Stop();
  EXPECT_FALSE(flood->reached_limit()) << "the loop did not go on by itself";
  EXPECT_TRUE(ran);
  EXPECT_EQ(capture.Count("External pump: the main thread's message queue is full (error 1816)"),
            1u);
  EXPECT_EQ(capture.Count("Main loop: ignored a WM_QUIT that it did not post (code 0)"),
            GetParam() == WM_QUIT ? 1u : 0u);
  EXPECT_EQ(capture.Count("flood"), 0u) << "no count and no end while the clock stands still";
}

// A delayed task of the engine's that posts itself again, kTickMs later, each time it runs, until
// it is switched off.
struct Ticks {
  static constexpr int64_t kTickMs = 50;
  std::atomic<int> runs{0};
  std::atomic<bool> on{true};
};

void PostTick(std::shared_ptr<Ticks> ticks) {
  CefPostDelayedTask(TID_UI, base::BindOnce(
                                 [](std::shared_ptr<Ticks> ticks) {
                                   if (!ticks->on) return;
                                   PostTick(ticks);  // before the run counts: on its time
                                   ++ticks->runs;
                                 },
                                 std::move(ticks)),
                     Ticks::kTickMs);
}

// The engine announces delayed work once, when it is posted, and the pump's only Windows way back
// to it is WM_TIMER, which never comes while posted messages wait. Under a flood that does not
// stop, the delayed work still runs when due: the loop checks its timer between messages. A
// thread moves the engine's clock on in steps, a task falling due each time (which announces
// nothing), and lets the Windows clock follow as far as the pump's timer until the task ran.
// (The Windows clock must not run first: the pump would find nothing due yet, and set its timer
// for a whole period more.)
TEST_P(ExternalPumpFloodTest, EnginesDelayedWorkRunsWhenDueWhileAFloodLasts) {
  constexpr int kSteps = 10;
  // The flood fills the queue before the loop runs and keeps it filled: the loop does not catch
  // up with it, so WM_TIMER does not come.
  win_sim::SetPostQuota(1000);
  EngineAsksThePump();
  auto runs_over_the_span = [&](std::optional<UINT> flood_message) {
    auto ticks = std::make_shared<Ticks>();
    PostTick(ticks);
    std::unique_ptr<orvel_test::MessageFlood> flood;
    if (flood_message) {
      flood = StartFlood(pump_thread_, *flood_message);
      EXPECT_TRUE(flood->WaitUntilFull());
    }
    std::thread time([&] {
      for (int step = 1; step <= kSteps; ++step) {
        if (!cef_sim::AdvanceClockWithoutRunning(Ticks::kTickMs)) {
          ADD_FAILURE() << "the engine's clock did not move";
          break;
        }
        const bool ran = orvel_test::WaitUntil([&] {
          if (ticks->runs >= step) return true;
          LetThePumpsTimeCome();
          return false;
        });
        if (!ran) break;
      }
      if (flood) flood->Stop();
      // Asked from this thread: a request kept aside, should the flood refuse its post.
      CefPostTask(TID_UI, base::BindOnce([&] { pump_->Quit(); }));
    });
    EXPECT_EQ(pump_->Run(), 0);
    time.join();
    ticks->on = false;
    if (flood) EXPECT_FALSE(flood->reached_limit());
    return ticks->runs.load();
  };
  const int without_flood = runs_over_the_span(std::nullopt);
  const int during_flood = runs_over_the_span(GetParam());
  EXPECT_EQ(without_flood, kSteps);
  EXPECT_GE(3 * during_flood, without_flood) << "runs during the flood: " << during_flood;
}

INSTANTIATE_TEST_SUITE_P(FloodMessages, ExternalPumpFloodTest, testing::Values(WM_NULL, WM_QUIT),
                         [](const testing::TestParamInfo<UINT>& info) {
                           return info.param == WM_QUIT ? std::string("WmQuit")
                                                        : std::string("WmNull");
                         });

// The loop serves a request kept aside once, then takes the messages queued before the next
// request: here 7 messages of another program, then a request that got into the queue before it
// filled.
TEST_F(ExternalPumpTest, KeptRequestIsServedOnceNotAfterEveryMessage) {
  win_sim::SetPostQuota(8);
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // makes the thread's queue
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(PostThreadMessageW(pump_thread_, WM_NULL, 0, 0));
  pump_->OnScheduleMessagePumpWork(0);  // the queue's last place
  pump_->OnScheduleMessagePumpWork(0);  // kept aside
  ASSERT_EQ(win_sim::QueuedMessages(pump_thread_).size(), 8u);
  struct Slices {
    client::MainMessageLoopExternalPumpWin* pump;
    int count = 0;
    size_t messages_left_at_second = 0;
    void Post() {
      CefPostTask(TID_UI, base::BindOnce(
                              [](Slices* self) {
                                if (++self->count < 2) return self->Post();
                                self->messages_left_at_second =
                                    win_sim::QueuedMessages(GetCurrentThreadId()).size();
                                self->pump->Quit();
                              },
                              this));
    }
  } slices{pump_.get()};
  slices.Post();
  EXPECT_EQ(pump_->Run(), 0);
  EXPECT_EQ(slices.count, 2);
  EXPECT_EQ(slices.messages_left_at_second, 0u) << "a slice ran after another program's message";
}

// The engine's request is refused as the queue is full, and before it is kept aside the loop
// takes the flood's last messages and waits: the request's second post, which the queue now
// takes, wakes the loop.
TEST_F(ExternalPumpTest, RequestRefusedJustBeforeTheLoopWaitsStillWakesIt) {
  std::atomic<bool> ran{false};
  CefPostTask(TID_UI, base::BindOnce([&] {
                ran = true;
                pump_->Quit();
              }));
  bool woken_by_the_request = false;
  std::thread engine([&] {
    ASSERT_TRUE(win_sim::WaitUntilIdle(pump_thread_));
    win_sim::RefuseNextPost(pump_thread_);
    pump_->OnScheduleMessagePumpWork(0);
    woken_by_the_request = orvel_test::WaitUntil([&] { return ran.load(); });
    // Should the loop sleep on, a message of the test's wakes it, and the kept request runs.
    if (!woken_by_the_request) PostThreadMessageW(pump_thread_, WM_NULL, 0, 0);
  });
  EXPECT_EQ(pump_->Run(), 0);
  engine.join();
  EXPECT_TRUE(woken_by_the_request);
}

// Another program can find the loop's window and post it requests: they neither run the
// engine's work nor put off its timer, and a flood of them writes a line, not one for each.
TEST_F(ExternalPumpTest, RequestsThatAnotherProgramPostsAreIgnored) {
  SliceCounter counter;
  pump_->OnScheduleMessagePumpWork(20);
  DispatchPending();
  ASSERT_EQ(TimersOf(hwnd_).size(), 1u);
  const auto due = TimersOf(hwnd_)[0].due_ms;
  cef_sim::ScopedLogCapture capture;
  std::thread([this] {
    for (int i = 0; i < 1000; ++i) {
      PostMessageW(hwnd_, kMsgHaveWork, static_cast<WPARAM>(i % 7), i % 2 ? 0 : 33);
    }
  }).join();
  win_sim::AdvanceClock(19);
  DispatchPending();
  EXPECT_EQ(counter.slices(), 0);
  ASSERT_EQ(TimersOf(hwnd_).size(), 1u);
  EXPECT_EQ(TimersOf(hwnd_)[0].due_ms, due);
  EXPECT_EQ(capture.Count("External pump: ignored a work request that it did not post"), 1u);
  win_sim::AdvanceClock(1);
  DispatchPending();
  EXPECT_EQ(counter.slices(), 1);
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
  EXPECT_EQ(pump->Run(), 0);
  EXPECT_TRUE(ran);
  CefShutdown();
}

}  // namespace
