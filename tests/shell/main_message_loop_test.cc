#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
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

class ExternalPumpTest : public MainMessageLoopTest {
 protected:
  void SetUp() override {
    MainMessageLoopTest::SetUp();
    pump_ = client::MainMessageLoopExternalPumpWin::Create();
    hwnd_ = PumpWindow();
    ASSERT_NE(hwnd_, nullptr);
  }
  void TearDown() override {
    pump_.reset();
    MainMessageLoopTest::TearDown();
  }

  cef_sim::ScopedEngineThreads threads_;  // this thread is the UI thread
  std::unique_ptr<client::MainMessageLoopExternalPumpWin> pump_;
  HWND hwnd_ = nullptr;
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
  // A task of the first slice asks for work synchronously, as a nested modal loop would.
  CefPostTask(TID_UI, base::BindOnce([&] {
                ++nested_requests;
                SendMessageW(hwnd_, kMsgHaveWork, 0, 0);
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

// Another program of the same user keeps the main thread's queue full, so that the engine's
// requests for work cannot be posted (from its own threads, or the pump's own after a slice), nor
// a WM_QUIT: the engine's work and the quit still run during the flood, between the messages the
// loop takes, and the full queue is logged.
TEST_F(ExternalPumpTest, EnginesWorkAndQuitRunWhileAnotherProgramFillsTheQueue) {
  win_sim::SetPostQuota(32);
  cef_sim::ScopedLogCapture capture;
  const DWORD loop_thread = GetCurrentThreadId();
  std::unique_ptr<orvel_test::MessageFlood> flood;
  bool ran = false;
  CefPostTask(TID_UI, base::BindOnce([&] {
                // Should the loop not go on, the test does once the flood is over.
                flood = std::make_unique<orvel_test::MessageFlood>(
                    loop_thread, orvel_test::FloodOptions{.on_limit = [&] {
                      pump_->OnScheduleMessagePumpWork(0);
                      PostThreadMessageW(loop_thread, WM_QUIT, 0, 0);
                    }});
                ASSERT_TRUE(flood->WaitUntilFull());
                CefPostTask(TID_UI, base::BindOnce([&] {
                              ran = true;
                              if (flood->running()) EXPECT_TRUE(flood->WaitUntilFull());
                              pump_->Quit();
                            }));
                // The engine asks from one of its threads while this slice holds the loop.
                std::thread([&] { pump_->OnScheduleMessagePumpWork(0); }).join();
              }));
  pump_->OnScheduleMessagePumpWork(0);

  EXPECT_EQ(pump_->Run(), 0);
  EXPECT_TRUE(flood->running()) << "the loop ended only after the flood";
  flood->Stop();
  EXPECT_FALSE(flood->reached_limit()) << "the loop did not go on by itself";
  EXPECT_TRUE(ran);
  EXPECT_TRUE(capture.Contains("message queue is full (error 1816)", cef_logging::LOGGING_WARNING));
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
