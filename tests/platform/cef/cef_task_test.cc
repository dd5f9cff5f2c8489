/*
 * Tests the simulated engine threads behind CefPostTask, CefPostDelayedTask and CefCurrentlyOn,
 * and the base::BindOnce and BindRepeating helpers. Each fixture test starts the threads with
 * cef_sim::StartEngineThreads, sometimes with options for a dedicated UI thread or a real clock.
 * TearDown stops them, so no test inherits another's queues. Tasks write into a mutex-guarded
 * Journal. cef_sim::RunUntilIdle or AdvanceClock is called before the journal is read, because
 * posted tasks run on other threads and delayed tasks wait for the virtual clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/sim/engine_threads.h"

namespace {

// Thread-safe record of what ran where.
class Journal {
 public:
  void Add(std::string entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  // Returns a copy taken under the lock, so the caller can iterate while engine threads keep
  // appending.
  std::vector<std::string> entries() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

// Every thread id the tests post to; the ordering test indexes a table of size TID_RENDERER + 1
// with each of these ids.
const CefThreadId kNamedThreads[] = {TID_UI,         TID_FILE_BACKGROUND, TID_FILE_USER_VISIBLE,
                                     TID_FILE_USER_BLOCKING, TID_PROCESS_LAUNCHER, TID_IO,
                                     TID_RENDERER};

class CefTaskTest : public ::testing::Test {
 protected:
  // Runs even when an assertion ended the test early; the first test reaches it without ever
  // starting the threads.
  void TearDown() override { cef_sim::StopEngineThreads(); }
};

// Before StartEngineThreads, posting returns false and drops the task, and no thread counts as UI.
TEST_F(CefTaskTest, PostingFailsWhenTheThreadsDoNotRun) {
  bool ran = false;
  EXPECT_FALSE(CefPostTask(TID_IO, base::BindOnce([](bool* r) { *r = true; }, &ran)));
  EXPECT_FALSE(CefCurrentlyOn(TID_UI));
  EXPECT_FALSE(ran);
}

TEST_F(CefTaskTest, EachThreadRunsItsTasksInOrderAndKnowsItself) {
  cef_sim::StartEngineThreads();
  Journal journal;
  for (CefThreadId id : kNamedThreads) {
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(CefPostTask(id, base::BindOnce(
                                      [](Journal* j, CefThreadId id, int i) {
                                        // True only if CefCurrentlyOn holds for this task's own id
                                        // and fails for each other id in kNamedThreads.
                                        bool on_own = true;
                                        for (CefThreadId other : kNamedThreads)
                                          on_own &= CefCurrentlyOn(other) == (other == id);
                                        j->Add(std::to_string(id) + ":" + std::to_string(i) +
                                               (on_own ? "" : " on the wrong thread"));
                                      },
                                      &journal, id, i)));
    }
  }
  ASSERT_TRUE(cef_sim::RunUntilIdle());
  // next[id] is the index expected from thread id's next entry. Entries from different threads may
  // interleave, so order is checked per thread only: UI:0, IO:0, UI:1 passes because each thread's
  // indices rise 0, 1, ...
  std::vector<int> next(TID_RENDERER + 1, 0);
  for (const std::string& e : journal.entries()) {
    int id = std::stoi(e.substr(0, e.find(':')));
    // The whole string must match, so an entry tagged " on the wrong thread" fails here too.
    EXPECT_EQ(e, std::to_string(id) + ":" + std::to_string(next[id]++));
  }
  // Each thread ran all 20 of its tasks, none lost.
  for (CefThreadId id : kNamedThreads) EXPECT_EQ(next[id], 20) << id;
}

// Without options, TID_UI is the thread that called StartEngineThreads, and RunUntilIdle runs UI
// tasks on that thread.
TEST_F(CefTaskTest, UiThreadIsTheCallingThreadByDefault) {
  cef_sim::StartEngineThreads();
  EXPECT_TRUE(CefCurrentlyOn(TID_UI));
  std::atomic<bool> on_io_is_ui{true};
  std::thread::id ui_ran_on;
  // The UI task posted from IO runs only when RunUntilIdle drains the calling thread's queue.
  CefPostTask(TID_IO, base::BindOnce([&] {
                on_io_is_ui = CefCurrentlyOn(TID_UI);
                CefPostTask(TID_UI, base::BindOnce([&] { ui_ran_on = std::this_thread::get_id(); }));
              }));
  ASSERT_TRUE(cef_sim::RunUntilIdle());
  EXPECT_FALSE(on_io_is_ui);
  EXPECT_EQ(ui_ran_on, std::this_thread::get_id());
}

// With dedicated_ui_thread, UI tasks run on a separate thread, so the caller is not UI.
TEST_F(CefTaskTest, DedicatedUiThreadIsNotTheCallingThread) {
  cef_sim::EngineThreadsOptions options;
  options.dedicated_ui_thread = true;
  cef_sim::StartEngineThreads(options);
  EXPECT_FALSE(CefCurrentlyOn(TID_UI));
  std::atomic<bool> on_ui{false};
  CefPostTask(TID_UI, base::BindOnce([&] { on_ui = CefCurrentlyOn(TID_UI); }));
  ASSERT_TRUE(cef_sim::RunUntilIdle());
  EXPECT_TRUE(on_ui);
}

// RunUntilIdle must keep going until no thread has work, including tasks posted from tasks on
// other threads.
TEST_F(CefTaskTest, RunUntilIdleFollowsChainsAcrossThreads) {
  cef_sim::StartEngineThreads();
  Journal journal;
  // UI -> FILE_USER_VISIBLE -> IO -> UI, each hop posted by the task before it.
  CefPostTask(TID_UI, base::BindOnce([&] {
    journal.Add("ui");
    CefPostTask(TID_FILE_USER_VISIBLE, base::BindOnce([&] {
      journal.Add("file");
      CefPostTask(TID_IO, base::BindOnce([&] {
        journal.Add("io");
        CefPostTask(TID_UI, base::BindOnce([&] { journal.Add("ui again"); }));
      }));
    }));
  }));
  ASSERT_TRUE(cef_sim::RunUntilIdle());
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"ui", "file", "io", "ui again"}));
}

// The IO task blocks until release is set, so the 50 ms RunUntilIdle returns false; after
// set_value the thread drains and the unlimited call returns true.
TEST_F(CefTaskTest, RunUntilIdleGivesUpOnABusyThread) {
  cef_sim::StartEngineThreads();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  CefPostTask(TID_IO, base::BindOnce([released] { released.wait(); }));
  EXPECT_FALSE(cef_sim::RunUntilIdle(std::chrono::milliseconds(50)));
  release.set_value();
  EXPECT_TRUE(cef_sim::RunUntilIdle());
}

// Delayed tasks never run in RunUntilIdle. AdvanceClock(100) runs everything due by 100 in
// due-time order across threads, with ties in posting order: ui 20 at 20, io 40 at 40, then ui
// 20+30 at 50, which is posted at 20 and due 30 later.
TEST_F(CefTaskTest, DelayedTasksWaitForTheVirtualClock) {
  cef_sim::StartEngineThreads();
  Journal journal;
  auto add = [&](std::string s) { return base::BindOnce([&journal, s] { journal.Add(s); }); };
  CefPostDelayedTask(TID_UI, add("ui 100"), 100);
  CefPostDelayedTask(TID_IO, add("io 40"), 40);
  CefPostDelayedTask(TID_UI, add("ui 100 second"), 100);
  // A delayed task that posts another delayed task which still falls inside the step.
  CefPostDelayedTask(TID_UI, base::BindOnce([&] {
                       journal.Add("ui 20");
                       CefPostDelayedTask(TID_UI, add("ui 20+30"), 30);
                     }),
                     20);
  CefPostDelayedTask(TID_UI, add("ui 500"), 500);

  ASSERT_TRUE(cef_sim::RunUntilIdle());
  EXPECT_TRUE(journal.entries().empty());
  // Five, not six: the 20+30 task does not exist until ui 20 runs.
  EXPECT_EQ(cef_sim::PendingDelayedTaskCount(), 5u);

  ASSERT_TRUE(cef_sim::AdvanceClock(100));
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"ui 20", "io 40", "ui 20+30", "ui 100",
                                                         "ui 100 second"}));
  EXPECT_EQ(cef_sim::NowMs(), 100);
  // Only the task due at 500 remains.
  EXPECT_EQ(cef_sim::PendingDelayedTaskCount(), 1u);
  // 100 + 399 leaves the clock at 499, one short of the last task.
  ASSERT_TRUE(cef_sim::AdvanceClock(399));
  EXPECT_EQ(journal.entries().size(), 5u);
  ASSERT_TRUE(cef_sim::AdvanceClock(1));
  EXPECT_EQ(journal.entries().back(), "ui 500");
}

// Counts its own destruction into the caller's atomic, so a test can see when the last reference
// is dropped.
class Counter : public CefBaseRefCounted {
 public:
  explicit Counter(std::atomic<int>* deleted) : deleted_(deleted) {}
  ~Counter() override { ++*deleted_; }
  void Touch() {}

 private:
  std::atomic<int>* deleted_;
  IMPLEMENT_REFCOUNTING(Counter);
};

TEST_F(CefTaskTest, StoppingReleasesTasksThatNeverRan) {
  cef_sim::StartEngineThreads();
  std::atomic<int> deleted{0};
  CefRefPtr<Counter> counter(new Counter(&deleted));
  ASSERT_TRUE(CefPostTask(TID_UI, base::BindOnce(&Counter::Touch, counter)));
  ASSERT_TRUE(CefPostDelayedTask(TID_IO, base::BindOnce(&Counter::Touch, counter), 1000));
  // From here the two bound tasks hold the only references.
  counter = nullptr;
  EXPECT_EQ(deleted, 0);
  // Stopping destroys both unrun tasks: the UI task, since nothing drained the calling thread, and
  // the IO task due at 1000. Only then does the count reach 1.
  cef_sim::StopEngineThreads();
  EXPECT_EQ(deleted, 1);
  // After a stop, posting fails again as before any start.
  EXPECT_FALSE(CefPostTask(TID_UI, base::BindOnce([] {})));
}

// With virtual_clock off, a delayed task falls due in real time without AdvanceClock.
TEST_F(CefTaskTest, RealClockRunsDelayedTasksByItself) {
  cef_sim::EngineThreadsOptions options;
  options.virtual_clock = false;
  cef_sim::StartEngineThreads(options);
  std::promise<void> ran;
  std::future<void> done = ran.get_future();
  CefPostDelayedTask(TID_IO, base::BindOnce([&ran] { ran.set_value(); }), 5);
  // Nobody moves a clock: the real one runs the task. The limit is a safety net only.
  EXPECT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

// BindOnce binds leading arguments and a ref-counted receiver; the result takes the remaining ones
// at Run.
TEST(BindTest, BindsArgumentsAndMembers) {
  struct Target : CefBaseRefCounted {
    int sum = 0;
    void Add(int a, int b) { sum += a + b; }
    IMPLEMENT_REFCOUNTING(Target);
  };
  CefRefPtr<Target> target(new Target);
  base::OnceCallback<void(int)> add_five = base::BindOnce(&Target::Add, target, 5);
  std::move(add_five).Run(2);
  EXPECT_EQ(target->sum, 7);
  // Running through std::move consumes the OnceCallback and leaves it null.
  EXPECT_TRUE(add_five.is_null());

  auto unique = std::make_unique<int>(41);
  base::OnceCallback<int()> take =
      base::BindOnce([](std::unique_ptr<int> p) { return *p + 1; }, std::move(unique));
  EXPECT_EQ(std::move(take).Run(), 42);

  struct Const {
    static int Twice(int v) noexcept { return 2 * v; }
    int Get() const noexcept { return 5; }
  };
  EXPECT_EQ(base::BindOnce(&Const::Twice, 4).Run(), 8);
  Const c;
  EXPECT_EQ(base::BindOnce(&Const::Get, &c).Run(), 5);

  // Unretained stores the raw pointer only, so target must outlive twice. Each Run adds 1 + 1: 7 +
  // 2 + 2 = 11.
  base::RepeatingCallback<void()> twice = base::BindRepeating(&Target::Add, base::Unretained(target.get()), 1, 1);
  twice.Run();
  twice.Run();
  EXPECT_EQ(target->sum, 11);
}

}  // namespace
