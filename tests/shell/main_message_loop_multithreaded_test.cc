#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/sim/system_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/windows.h"
#include "shell/foreign_message_log.h"
#include "shell/main_message_loop_multithreaded_win.h"
#include "tests/support/message_flood.h"
#include "tests/support/wait_until.h"

namespace {

class MainMessageLoopTest : public testing::Test {
 protected:
  // No flood of ignored messages goes on from an earlier test: each test's first one has its line.
  void SetUp() override {
    win_sim::Reset();
    client::ForeignMessageLog::FlushAll();
  }
  void TearDown() override { win_sim::Reset(); }
};

class MultithreadedLoopTest : public MainMessageLoopTest {
 protected:
  // The engine runs its UI thread apart.
  cef_sim::ScopedEngineThreads threads_{cef_sim::EngineThreadsOptions{.dedicated_ui_thread = true}};
};

constexpr wchar_t kTaskMessageName[] = L"Client_CustomTask";

// Runs the loop on the calling thread. Should the run not end by itself within the safety limit
// (a guard of the loop broke), the test fails and the run is ended from another thread: the loop
// is quit and its thread woken by a message. Should even that not end it, the process stops: a
// broken guard fails within seconds instead of waiting for CTest's limit.
int RunWithSafetyLimit(client::MainMessageLoopMultithreadedWin& loop) {
  struct Watch {
    std::mutex mutex;
    std::condition_variable ended;
    bool run_ended = false;
    std::thread thread;
    ~Watch() {
      {
        std::lock_guard<std::mutex> lock(mutex);
        run_ended = true;
      }
      ended.notify_all();
      thread.join();
    }
  } watch;
  const DWORD loop_thread = GetCurrentThreadId();
  watch.thread = std::thread([&watch, &loop, loop_thread] {
    std::unique_lock<std::mutex> lock(watch.mutex);
    const auto run_ended = [&watch] { return watch.run_ended; };
    if (watch.ended.wait_for(lock, orvel_test::kSafetyLimit, run_ended)) return;
    ADD_FAILURE() << "the loop's run did not end within the safety limit: ended by the test";
    loop.Quit();
    PostThreadMessageW(loop_thread, WM_NULL, 0, 0);
    if (watch.ended.wait_for(lock, orvel_test::kSafetyLimit, run_ended)) return;
    std::fputs("The loop's run did not end even when quit at the safety limit\n", stderr);
    std::abort();
  });
  return loop.Run();
}

// The loop's wake messages waiting in its thread's queue (and those another program forged).
size_t WakesQueued(DWORD loop_thread) {
  const UINT task_message = RegisterWindowMessageW(kTaskMessageName);
  const std::vector<UINT> queued = win_sim::QueuedMessages(loop_thread);
  return static_cast<size_t>(std::count(queued.begin(), queued.end(), task_message));
}

TEST_F(MultithreadedLoopTest, TasksPostedBeforeRunComeFirstInOrder) {
  client::MainMessageLoopMultithreadedWin loop;
  std::vector<int> order;
  for (int i = 1; i <= 3; ++i)
    loop.PostClosure(base::BindOnce([&order, i] { order.push_back(i); }));
  HWND window_during_run = nullptr;
  loop.PostClosure(base::BindOnce([&] {
    const auto windows = win_sim::WindowsOfClass(L"Client_MessageWindow");
    ASSERT_EQ(windows.size(), 1u);
    window_during_run = windows.front();
    order.push_back(4);
    loop.Quit();
  }));

  EXPECT_EQ(RunWithSafetyLimit(loop), 0);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));

  ASSERT_NE(window_during_run, nullptr);
  EXPECT_FALSE(win_sim::GetWindowInfo(window_during_run));  // destroyed when the loop ended
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  EXPECT_TRUE(GetClassInfoExW(win_sim::ExecutableModule(), L"Client_MessageWindow", &window_class));
}

TEST_F(MultithreadedLoopTest, QuitFromAnotherThreadEndsTheLoopOnItsOwnThread) {
  client::MainMessageLoopMultithreadedWin loop;
  std::promise<void> engine_checked;
  // Quits from a thread of its own once the engine's UI thread has been asked.
  std::thread other([&] {
    engine_checked.get_future().wait_for(orvel_test::kSafetyLimit);
    loop.Quit();
  });
  bool on_loop_thread = false;
  std::atomic<bool> on_engine_ui_thread{true};
  loop.PostClosure(base::BindOnce([&] {
    on_loop_thread = loop.RunsTasksOnCurrentThread();
    CefPostTask(TID_UI, base::BindOnce([&] {
                  on_engine_ui_thread = loop.RunsTasksOnCurrentThread();
                  engine_checked.set_value();
                }));
  }));
  EXPECT_EQ(RunWithSafetyLimit(loop), 0);  // returns here, on the loop's own thread
  other.join();
  EXPECT_TRUE(on_loop_thread);
  EXPECT_FALSE(on_engine_ui_thread);
  EXPECT_TRUE(loop.RunsTasksOnCurrentThread());
}

// Records the order in which the loop's thread handles this window's messages; WM_USER + 1 quits
// the loop.
LRESULT CALLBACK ProbeWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_USER) {
    auto* order = reinterpret_cast<std::vector<int>*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    order->push_back(static_cast<int>(wparam));
    return 0;
  }
  if (message == WM_USER + 1) {
    client::MainMessageLoop::Get()->Quit();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// A message-only window of the calling thread whose WM_USER values go to `order`.
HWND CreateProbeWindow(std::vector<int>* order) {
  WNDCLASSEXW probe_class = {};
  probe_class.cbSize = sizeof(probe_class);
  probe_class.lpfnWndProc = ProbeWndProc;
  probe_class.lpszClassName = L"ProbeWindow";
  RegisterClassExW(&probe_class);  // fails harmlessly for a second window
  HWND probe = CreateWindowExW(0, L"ProbeWindow", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               nullptr, nullptr);
  if (probe) SetWindowLongPtrW(probe, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(order));
  return probe;
}

// Another program finds the loop's message-only window and posts the task message with a value of
// its choosing while tasks wait whose own wake-up is still behind it in the queue. Inside a modal
// loop (a message box in a task), where only the window's messages run the loop's tasks, the
// forged ones run nothing (probe messages posted between them are handled first); the own wake-up
// runs the tasks, in order. Outside it, the loop runs its tasks after any message it takes, and
// the wake-up that then finds nothing queued is no fault.
TEST_F(MultithreadedLoopTest, TaskMessagePostedByAnotherProgramRunsNothing) {
  client::MainMessageLoopMultithreadedWin loop;
  cef_sim::ScopedLogCapture capture;
  std::vector<int> order;  // the loop's thread only
  HWND probe = nullptr;
  loop.PostClosure(base::BindOnce([&] {
    order.push_back(1);
    const auto windows = win_sim::WindowsOfClass(L"Client_MessageWindow");
    ASSERT_EQ(windows.size(), 1u);
    probe = CreateProbeWindow(&order);
    ASSERT_TRUE(probe);
    const UINT task_message = RegisterWindowMessageW(kTaskMessageName);
    // From a thread of its own, as another program would, while this task holds the loop: the
    // queue then holds each forged message and a probe, and only after them the own wake-up.
    std::thread([&] {
      int probe_value = 102;
      for (WPARAM forged : {WPARAM{0x41414140}, WPARAM{0}}) {
        EXPECT_TRUE(PostMessageW(windows.front(), task_message, forged, 0));
        EXPECT_TRUE(PostMessageW(probe, WM_USER, probe_value++, 0));
      }
      loop.PostClosure(base::BindOnce([&order] { order.push_back(2); }));
      loop.PostClosure(base::BindOnce([&order] { order.push_back(3); }));
    }).join();
    MessageBoxW(nullptr, L"a modal loop", L"Test", MB_OK);
    // Back in the loop: a probe taken before the own wake-up lets the task run; the wake-up then
    // finds the queue empty, and a last probe quits.
    std::thread([&] {
      EXPECT_TRUE(PostMessageW(probe, WM_USER, 104, 0));
      loop.PostClosure(base::BindOnce([&order] { order.push_back(4); }));
      EXPECT_TRUE(PostMessageW(probe, WM_USER + 1, 0, 0));
    }).join();
  }));

  EXPECT_EQ(RunWithSafetyLimit(loop), 0);
  EXPECT_EQ(order, (std::vector<int>{1, 102, 103, 2, 3, 104, 4}));
  // One line for the two, and the count once they are over: only the forged messages.
  EXPECT_EQ(capture.Count("not posted by the loop"), 1u);
  client::ForeignMessageLog::FlushAll();
  EXPECT_TRUE(capture.Contains("not posted by the loop: the flood ended after 2 message(s)",
                               cef_logging::LOGGING_WARNING));
  DestroyWindow(probe);
}

// A task that opens a modal loop (a message box) keeps its turn until the box is answered. The
// tasks queued behind it run inside the box's loop, in order: queued before the run (its first
// turn, which no wake message started), posted together while a task holds the loop (the turn
// their one wake message starts), or posted while the box is up. While another program keeps the
// queue full, their wake is refused, and the box's loop takes the flood's messages; the task timer
// then runs them there once the flood has ended, before the student answers (the test moves the
// clock so that it falls due). A box that the stand-in answers as soon as it is idle, before that
// timer is due, leaves them to run after it, with no message left for the loop to take.
TEST_F(MultithreadedLoopTest, TasksBehindATaskThatOpensAMessageBoxRunInsideTheBox) {
  enum class Behind {
    kQueuedBeforeTheRun,
    kPostedWhileATaskHoldsTheLoop,
    kPostedDuringAFlood,  // which ends before the box opens, or while it is held open
    kPostedDuringAFloodWhileTheBoxIsUp,
  };
  struct Case {
    const char* name;
    Behind behind;
    bool held;  // the box stays up until the test answers it, once the tasks behind have run
    std::vector<int> order;  // 1 and 4 before and after the box, 2 and 3 behind it
  };
  const Case cases[] = {
      {"queued before the run", Behind::kQueuedBeforeTheRun, false, {1, 2, 3, 4}},
      {"posted while a task holds the loop", Behind::kPostedWhileATaskHoldsTheLoop, false,
       {1, 2, 3, 4}},
      {"posted while a task holds the loop, the box held open",
       Behind::kPostedWhileATaskHoldsTheLoop, true, {1, 2, 3, 4}},
      {"posted during a flood that ends before a box that answers when idle",
       Behind::kPostedDuringAFlood, false, {1, 4, 2, 3}},
      {"posted during a flood that ends while the box is held open", Behind::kPostedDuringAFlood,
       true, {1, 2, 3, 4}},
      {"posted during a flood while the box is held open",
       Behind::kPostedDuringAFloodWhileTheBoxIsUp, true, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win_sim::Reset();
    win_sim::SetPostQuota(32);
    win_sim::HoldMessageBoxesOpen(c.held);
    client::MainMessageLoopMultithreadedWin loop;
    const DWORD loop_thread = GetCurrentThreadId();
    std::vector<int> order;  // the loop's thread only
    std::atomic<int> behind_ran{0};
    size_t most_wakes = 0;
    std::unique_ptr<orvel_test::MessageFlood> flood;
    const auto start_flood = [&] {
      // Should the loop wait for a wake that never comes, the test ends it after the flood.
      flood = std::make_unique<orvel_test::MessageFlood>(
          loop_thread, orvel_test::FloodOptions{.wins_every_race = true, .on_limit = [&] {
                                                  loop.Quit();
                                                  PostThreadMessageW(loop_thread, WM_NULL, 0, 0);
                                                }});
      return flood->WaitUntilFull();
    };
    const auto post_behind = [&] {
      for (int i : {2, 3}) {
        loop.PostClosure(base::BindOnce([&, i] {
          order.push_back(i);
          most_wakes = std::max(most_wakes, WakesQueued(loop_thread));
          ++behind_ran;
        }));
      }
      loop.Quit();
    };
    // As the student would, once the box is up: answers it once the tasks behind have run (or at
    // the safety limit). A flood under way ends first, then the task timer falls due.
    std::thread student;
    bool ran_before_the_answer = false;
    const auto answer_the_box = [&] {
      EXPECT_TRUE(orvel_test::WaitUntil([] { return !win_sim::OpenMessageBoxes().empty(); }));
      if (c.behind == Behind::kPostedDuringAFloodWhileTheBoxIsUp) {
        EXPECT_TRUE(start_flood());
        post_behind();
      }
      if (flood) flood->Stop();
      win_sim::AdvanceClock(USER_TIMER_MINIMUM);
      // Half the safety limit: the flood's and the run's come later, and do not hide a failure.
      ran_before_the_answer =
          orvel_test::WaitUntil([&] { return behind_ran == 2; }, orvel_test::kSafetyLimit / 2);
      EXPECT_TRUE(win_sim::AnswerMessageBox(IDOK));
    };
    const auto post_tasks = [&] {
      loop.PostClosure(base::BindOnce([&] {
        if (c.behind == Behind::kPostedDuringAFlood) {
          ASSERT_TRUE(start_flood());
          std::thread(post_behind).join();
          if (!c.held) flood->Stop();
        }
        if (c.held) student = std::thread(answer_the_box);
        order.push_back(1);
        MessageBoxW(nullptr, L"a modal loop", L"Test", MB_OK);
        order.push_back(4);
      }));
      if (c.behind == Behind::kQueuedBeforeTheRun) post_behind();
    };
    if (c.behind == Behind::kPostedWhileATaskHoldsTheLoop) {
      loop.PostClosure(base::BindOnce([&] {
        std::thread([&] {
          post_tasks();
          post_behind();
        }).join();
      }));
    } else {
      post_tasks();
    }

    EXPECT_EQ(RunWithSafetyLimit(loop), 0);
    if (student.joinable()) student.join();
    EXPECT_EQ(order, c.order);
    ASSERT_EQ(win_sim::MessageBoxes().size(), 1u);
    if (c.held) {
      EXPECT_TRUE(ran_before_the_answer) << "the tasks behind waited for the student's answer";
      EXPECT_EQ(win_sim::MessageBoxes()[0].answer, IDOK);
    }
    EXPECT_LE(most_wakes, 1u) << "more than one wake message queued at a time";
    if (flood) {
      EXPECT_FALSE(flood->reached_limit()) << "the loop did not end by itself";
      const UINT task_message = RegisterWindowMessageW(kTaskMessageName);
      uint64_t wakes_refused = 0;
      for (const win_sim::RefusedPost& refused : win_sim::RefusedPostCounts()) {
        if (refused.target_thread == loop_thread && refused.message == task_message)
          wakes_refused += refused.count;
      }
      EXPECT_GE(wakes_refused, 1u) << "no wake was refused: the row proves nothing";
    }
    flood.reset();
  }
}

// While a turn runs tasks, the task timer is set on the loop's window, so that a modal loop of a
// task runs the tasks behind; the loop never waits for messages with it set. A run that a task
// ended by throwing leaves nothing behind: the next run sets the timer again for its tasks.
TEST_F(MultithreadedLoopTest, TheTaskTimerIsSetOnlyWhileTasksRun) {
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "the task throws" : "the task returns");
    win_sim::Reset();
    client::MainMessageLoopMultithreadedWin loop;
    const DWORD loop_thread = GetCurrentThreadId();
    const auto timers_of_the_loop = [] {
      const auto windows = win_sim::WindowsOfClass(L"Client_MessageWindow");
      size_t count = 0;
      for (const win_sim::TimerInfo& timer : win_sim::Timers()) {
        count += !windows.empty() && timer.hwnd == windows.front();
      }
      return count;
    };
    size_t timers_in_the_task = 0;
    std::optional<size_t> timers_while_waiting;
    std::thread observer;
    if (throws) {
      loop.PostClosure(base::BindOnce([] { throw std::runtime_error("a task failed"); }));
      EXPECT_THROW(RunWithSafetyLimit(loop), std::runtime_error);
    }
    loop.PostClosure(base::BindOnce([&] {
      timers_in_the_task = timers_of_the_loop();
      // Looks once the loop waits for messages again, then ends the run.
      observer = std::thread([&] {
        if (win_sim::WaitUntilIdle(loop_thread)) timers_while_waiting = timers_of_the_loop();
        loop.Quit();
      });
    }));
    EXPECT_EQ(RunWithSafetyLimit(loop), 0);
    if (observer.joinable()) observer.join();
    EXPECT_EQ(timers_in_the_task, 1u);
    EXPECT_EQ(timers_while_waiting, std::optional<size_t>(0)) << "the loop waits with the timer";
  }
}

// A task that posts itself again runs once a turn, and the loop takes a message between two
// turns: the window messages queued meanwhile are not kept waiting behind it.
TEST_F(MultithreadedLoopTest, ATaskThatKeepsPostingItselfLeavesTheLoopItsMessages) {
  client::MainMessageLoopMultithreadedWin loop;
  std::vector<int> handled;  // the loop's thread only
  HWND probe = nullptr;
  constexpr int kLimit = 1000;
  int runs = 0;
  std::function<void()> again = [&] {
    // Ends once the probe's message has been handled, or at the limit when it waits behind.
    if (!handled.empty() || ++runs == kLimit) {
      loop.Quit();
      return;
    }
    loop.PostClosure(base::BindOnce(again));
  };
  loop.PostClosure(base::BindOnce([&] {
    probe = CreateProbeWindow(&handled);
    ASSERT_TRUE(probe);
    EXPECT_TRUE(PostMessageW(probe, WM_USER, 1, 0));
    loop.PostClosure(base::BindOnce(again));
  }));
  EXPECT_EQ(RunWithSafetyLimit(loop), 0);
  EXPECT_EQ(handled, std::vector<int>{1});
  EXPECT_LT(runs, kLimit) << "the window message waited behind the task";
  DestroyWindow(probe);
}

// Marks its own release.
struct ReleaseMarker {
  explicit ReleaseMarker(bool* released) : released(released) {}
  ReleaseMarker(ReleaseMarker&& other) noexcept
      : released(std::exchange(other.released, nullptr)) {}
  ~ReleaseMarker() {
    if (released)
      *released = true;
  }
  bool* released;
};

// The loop may run again (the shut-down runs it until the windows left open are gone): a task
// posted in between waits for that run.
TEST_F(MultithreadedLoopTest, TaskPostedAfterTheEndWaitsForTheNextRun) {
  client::MainMessageLoopMultithreadedWin loop;
  loop.Quit();
  EXPECT_EQ(RunWithSafetyLimit(loop), 0);
  EXPECT_TRUE(win_sim::WindowsOfClass(L"Client_MessageWindow").empty()) << "gone with the run";

  bool ran = false, released = false;
  loop.PostClosure(base::BindOnce(
      [&ran, &loop](ReleaseMarker) {
        ran = true;
        loop.Quit();
      },
      ReleaseMarker(&released)));
  ASSERT_FALSE(released) << "the task was dropped";
  EXPECT_EQ(RunWithSafetyLimit(loop), 0);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(released);
  EXPECT_TRUE(win_sim::WindowsOfClass(L"Client_MessageWindow").empty());
}

// A task that throws ends the run; its window goes with it, and the loop runs again.
TEST_F(MultithreadedLoopTest, RunEndedByATaskThatThrowsRunsAgain) {
  client::MainMessageLoopMultithreadedWin loop;
  loop.PostClosure(base::BindOnce([] { throw std::runtime_error("a task failed"); }));
  bool ran = false;
  loop.PostClosure(base::BindOnce([&] {
    ran = true;
    loop.Quit();
  }));
  EXPECT_THROW(RunWithSafetyLimit(loop), std::runtime_error);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(win_sim::WindowsOfClass(L"Client_MessageWindow").empty()) << "gone with the run";
  EXPECT_EQ(RunWithSafetyLimit(loop), 0);
  EXPECT_TRUE(ran);
}

// Runs the loop while another program posts WM_QUIT to its thread, then a task queued behind it
// quits: the run goes on to that task and ends with 0, the WM_QUIT logged.
void ExpectForeignQuitIgnoredInARun(client::MainMessageLoopMultithreadedWin& loop) {
  cef_sim::ScopedLogCapture capture;
  const DWORD loop_thread = GetCurrentThreadId();
  bool ran_after = false;
  loop.PostClosure(base::BindOnce([&] {
    std::thread([loop_thread] {
      EXPECT_TRUE(PostThreadMessageW(loop_thread, WM_QUIT, 7, 0)) << GetLastError();
    }).join();
    // Queued behind the WM_QUIT.
    loop.PostClosure(base::BindOnce([&] {
      ran_after = true;
      loop.Quit();
    }));
  }));
  EXPECT_EQ(RunWithSafetyLimit(loop), 0);
  EXPECT_TRUE(ran_after) << "the run ended on the other program's WM_QUIT";
  EXPECT_TRUE(capture.Contains("ignored a WM_QUIT that it did not post (code 7)",
                               cef_logging::LOGGING_WARNING));
}

// Another program posts WM_QUIT to the loop's thread, as any program can, with a code of its own:
// the loop logs it and goes on; only its own Quit ends it, with 0.
TEST_F(MultithreadedLoopTest, WmQuitThatAnotherProgramPostsEndsNothing) {
  client::MainMessageLoopMultithreadedWin loop;
  ExpectForeignQuitIgnoredInARun(loop);
}

// A run that ends while its quit is marked (a task after Quit's throws) leaves no mark for the
// next: the loop run again (as the shut-down does for windows left open) ignores another
// program's WM_QUIT there too, and ends only on a quit of its own.
TEST_F(MultithreadedLoopTest, WmQuitThatAnotherProgramPostsEndsNoLaterRunEither) {
  client::MainMessageLoopMultithreadedWin loop;
  loop.Quit();
  loop.PostClosure(base::BindOnce([] { throw std::runtime_error("a task failed"); }));
  EXPECT_THROW(RunWithSafetyLimit(loop), std::runtime_error);
  ExpectForeignQuitIgnoredInARun(loop);
}

// Tasks no run will take are released without running, with a WARNING naming how many: those of
// a loop that never ran, when it goes, and those posted after the last run or left by its last
// turn, before the engine shuts down (the shut-down releases them then, while the engine still
// exists).
TEST_F(MultithreadedLoopTest, TasksLeftWithoutARunAreReleased) {
  enum class Posted { kNoRun, kAfterTheLastRun, kDuringTheLastRun };
  for (const Posted posted :
       {Posted::kNoRun, Posted::kAfterTheLastRun, Posted::kDuringTheLastRun}) {
    SCOPED_TRACE(posted == Posted::kNoRun             ? "the loop never ran"
                 : posted == Posted::kAfterTheLastRun ? "posted after the last run"
                                                      : "posted in the last turn of the last run");
    bool ran = false, released[2] = {false, false};
    cef_sim::ScopedLogCapture capture;
    {
      client::MainMessageLoopMultithreadedWin loop;
      const auto post_markers = [&] {
        for (bool& marker : released) {
          loop.PostClosure(
              base::BindOnce([&ran](ReleaseMarker) { ran = true; }, ReleaseMarker(&marker)));
        }
      };
      if (posted == Posted::kDuringTheLastRun) {
        // Quit's task and this one share the run's last turn; what this one posts waits for the
        // next.
        loop.Quit();
        loop.PostClosure(base::BindOnce(post_markers));
        EXPECT_EQ(RunWithSafetyLimit(loop), 0);
      } else {
        if (posted == Posted::kAfterTheLastRun) {
          loop.Quit();
          EXPECT_EQ(RunWithSafetyLimit(loop), 0);
        }
        post_markers();
      }
      EXPECT_FALSE(released[0] || released[1]);
      if (posted != Posted::kNoRun) {
        loop.ReleaseTasksLeft();
        EXPECT_TRUE(released[0] && released[1]) << "released before the loop goes";
      }
    }
    EXPECT_FALSE(ran);
    EXPECT_TRUE(released[0] && released[1]);
    EXPECT_EQ(capture.Count("released 2 task(s) not run"), 1u);
  }
}

TEST_F(MultithreadedLoopTest, TasksFromManyThreadsAllRunInEachThreadsOrder) {
  client::MainMessageLoopMultithreadedWin loop;
  constexpr int kThreads = 4, kTasks = 50;
  std::vector<std::vector<int>> seen(kThreads);  // written on the loop's thread only
  std::atomic<int> started{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      ++started;
      for (int i = 0; i < kTasks; ++i) {
        loop.PostClosure(base::BindOnce([&seen, t, i] { seen[t].push_back(i); }));
      }
    });
  }
  // Some tasks arrive before the window exists, some after; the last poster's end quits.
  std::thread closer([&] {
    for (auto& poster : posters)
      poster.join();
    loop.Quit();
  });
  EXPECT_EQ(RunWithSafetyLimit(loop), 0);
  closer.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kTasks));
    for (int i = 0; i < kTasks; ++i)
      EXPECT_EQ(seen[t][i], i);
  }
}

}  // namespace

// A burst of tasks and the quit, posted from another thread while a task holds the loop. Without
// a flood the burst queues one wake message, not one for each task. While another program of the
// same user keeps the loop's message queue full, so that no wake message can be posted, none is
// lost either: they all run, in order, during the flood (the loop runs its tasks between the
// messages it takes, a WM_QUIT it skips among them) or once it has ended, and the full queue is
// logged once, not for each task. A refused wake is no wake in flight: once the flood is over and
// the loop waits idle, a task posted then wakes it.
TEST_F(MultithreadedLoopTest, TasksAndQuitPostedWhileTheLoopIsBusyAllRun) {
  constexpr size_t kQuota = 32;
  constexpr int kTasks = 100;
  enum class Flood { kNone, kLasts, kEndsFirst, kEndsBeforeTheLastTask };
  struct Case {
    const char* name;
    Flood flood;
    UINT message;  // what the flood posts
  };
  const Case cases[] = {
      {"no flood", Flood::kNone, WM_NULL},
      {"the flood lasts until the loop has ended", Flood::kLasts, WM_NULL},
      {"the flood ends before the loop takes a message", Flood::kEndsFirst, WM_NULL},
      {"a flood of WM_QUIT lasts until the loop has ended", Flood::kLasts, WM_QUIT},
      {"the last task is posted to the idle loop after the flood", Flood::kEndsBeforeTheLastTask,
       WM_NULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win_sim::Reset();
    win_sim::SetPostQuota(kQuota);
    client::ForeignMessageLog::FlushAll();
    client::MainMessageLoopMultithreadedWin loop;
    cef_sim::ScopedLogCapture capture;
    const DWORD loop_thread = GetCurrentThreadId();
    const bool last_task_later = c.flood == Flood::kEndsBeforeTheLastTask;
    std::vector<int> seen;  // the loop's thread only
    std::optional<size_t> wakes_after_burst;
    std::unique_ptr<orvel_test::MessageFlood> flood;
    std::thread last_task_poster;
    const auto post_quitting_task = [&](int i) {
      loop.PostClosure(base::BindOnce([&seen, i] { seen.push_back(i); }));
      loop.Quit();
    };
    loop.PostClosure(base::BindOnce([&] {
      if (c.flood != Flood::kNone) {
        // Should the loop not end, the test does once the flood is over; the message lets a loop
        // that no wake reached take its tasks.
        flood = std::make_unique<orvel_test::MessageFlood>(
            loop_thread, orvel_test::FloodOptions{.message = c.message, .on_limit = [&] {
                                                    loop.Quit();
                                                    PostThreadMessageW(loop_thread, WM_NULL, 0, 0);
                                                  }});
        ASSERT_TRUE(flood->WaitUntilFull());
      }
      // While this task holds the loop, the loop takes no message: with the queue full, every
      // wake message is refused.
      std::thread([&] {
        for (int i = 0; i < kTasks - 1; ++i)
          loop.PostClosure(base::BindOnce([&seen, i] { seen.push_back(i); }));
        if (!last_task_later) post_quitting_task(kTasks - 1);
      }).join();
      wakes_after_burst = WakesQueued(loop_thread);
      if (c.flood == Flood::kEndsFirst || last_task_later) flood->Stop();
      if (last_task_later) {
        last_task_poster = std::thread([&] {
          EXPECT_TRUE(win_sim::WaitUntilIdle(loop_thread));
          post_quitting_task(kTasks - 1);
        });
      }
    }));

    EXPECT_EQ(RunWithSafetyLimit(loop), 0);
    if (last_task_poster.joinable()) last_task_poster.join();
    std::vector<int> posted(kTasks);
    std::iota(posted.begin(), posted.end(), 0);
    EXPECT_EQ(seen, posted);
    ASSERT_TRUE(wakes_after_burst);
    if (c.flood == Flood::kNone) {
      EXPECT_EQ(*wakes_after_burst, 1u) << "the burst's wake messages were not one";
      EXPECT_FALSE(capture.Contains("message queue is full"));
      continue;
    }
    if (c.flood == Flood::kLasts) {
      EXPECT_TRUE(flood->running()) << "the loop ended only after it";
    }
    flood->Stop();
    EXPECT_FALSE(flood->reached_limit()) << "the loop did not end by itself";
    EXPECT_EQ(*wakes_after_burst, 0u);
    EXPECT_EQ(capture.Count("message queue is full (error 1816)"), 1u);
    if (c.message == WM_QUIT) {
      EXPECT_EQ(capture.Count("ignored a WM_QUIT that it did not post"), 1u);
    }
    flood.reset();
  }
}

// Another program finds the loop's message-only window and floods it with forged wake messages
// that never stop while the loop works through a chain of tasks, one a turn, and ends. The forged
// messages run nothing and write one line (the clock stands still, so no second passes); the end
// is not held by them: the window goes, with the messages posted to it, whatever another program
// keeps posting.
TEST_F(MultithreadedLoopTest, ForgedWakeMessagesThatNeverStopHoldNeitherTheTasksNorTheEnd) {
  constexpr size_t kQuota = 32;
  constexpr int kLinks = 200;
  constexpr int kFlooders = 2;
  win_sim::SetPostQuota(kQuota);
  client::MainMessageLoopMultithreadedWin loop;
  cef_sim::ScopedLogCapture capture;
  const DWORD loop_thread = GetCurrentThreadId();
  std::atomic<bool> stop{false};
  std::atomic<int> window_gone{0};  // flooders that stopped because the window had gone
  std::vector<std::thread> flooders;
  int links = 0;  // the loop's thread only
  std::function<void()> link = [&] {
    if (++links == kLinks) {
      loop.Quit();
    } else {
      loop.PostClosure(base::BindOnce(link));
    }
  };
  loop.PostClosure(base::BindOnce([&] {
    const auto windows = win_sim::WindowsOfClass(L"Client_MessageWindow");
    ASSERT_EQ(windows.size(), 1u);
    const HWND window = windows.front();
    const UINT task_message = RegisterWindowMessageW(kTaskMessageName);
    for (int i = 0; i < kFlooders; ++i) {
      flooders.emplace_back([&, window, task_message] {
        const auto deadline =
            std::chrono::steady_clock::now() + orvel_test::kSafetyLimit;
        while (!stop && std::chrono::steady_clock::now() < deadline) {
          if (PostMessageW(window, task_message, 0x41414140, 0)) continue;
          if (GetLastError() == ERROR_INVALID_WINDOW_HANDLE) {
            ++window_gone;
            return;
          }
          std::this_thread::yield();
        }
      });
    }
    EXPECT_TRUE(
        orvel_test::WaitUntil([&] { return WakesQueued(loop_thread) >= kQuota; }));
    loop.PostClosure(base::BindOnce(link));
  }));

  EXPECT_EQ(RunWithSafetyLimit(loop), 0);
  const bool all_flooders_saw_the_end = orvel_test::WaitUntil([&] {
    return window_gone == kFlooders;
  });
  stop = true;
  for (std::thread& flooder : flooders) flooder.join();
  EXPECT_TRUE(all_flooders_saw_the_end) << "the run ended only after the flood";
  EXPECT_EQ(links, kLinks);
  EXPECT_TRUE(win_sim::WindowsOfClass(L"Client_MessageWindow").empty());
  EXPECT_EQ(capture.Count("not posted by the loop"), 1u);
}
