#include <gtest/gtest.h>

#include <atomic>
#include <future>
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
#include "shell/main_message_loop_multithreaded_win.h"

namespace {

class MainMessageLoopTest : public testing::Test {
 protected:
  void SetUp() override { win_sim::Reset(); }
  void TearDown() override { win_sim::Reset(); }
};

class MultithreadedLoopTest : public MainMessageLoopTest {
 protected:
  // The engine runs its UI thread apart.
  cef_sim::ScopedEngineThreads threads_{cef_sim::EngineThreadsOptions{.dedicated_ui_thread = true}};
};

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

  EXPECT_EQ(loop.Run(), 0);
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
    engine_checked.get_future().wait();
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
  EXPECT_EQ(loop.Run(), 0);  // returns here, on the loop's own thread
  other.join();
  EXPECT_TRUE(on_loop_thread);
  EXPECT_FALSE(on_engine_ui_thread);
  EXPECT_TRUE(loop.RunsTasksOnCurrentThread());
}

// Records the order in which the loop's thread handles this window's messages.
LRESULT CALLBACK ProbeWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_USER) {
    auto* order = reinterpret_cast<std::vector<int>*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    order->push_back(static_cast<int>(wparam));
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Another program finds the loop's message-only window and posts the task message with a value of
// its choosing while tasks wait whose own wake-up is still behind it in the queue: nothing runs
// before its own wake-up (a probe message posted between them is handled first), and the loop's
// tasks still run, in order.
TEST_F(MultithreadedLoopTest, TaskMessagePostedByAnotherProgramRunsNothing) {
  client::MainMessageLoopMultithreadedWin loop;
  cef_sim::ScopedLogCapture capture;
  std::vector<int> order;  // the loop's thread only
  WNDCLASSEXW probe_class = {};
  probe_class.cbSize = sizeof(probe_class);
  probe_class.lpfnWndProc = ProbeWndProc;
  probe_class.lpszClassName = L"ProbeWindow";
  ASSERT_TRUE(RegisterClassExW(&probe_class));
  loop.PostClosure(base::BindOnce([&] {
    order.push_back(1);
    const auto windows = win_sim::WindowsOfClass(L"Client_MessageWindow");
    ASSERT_EQ(windows.size(), 1u);
    HWND probe = CreateWindowExW(0, L"ProbeWindow", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(probe);
    SetWindowLongPtrW(probe, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&order));
    const UINT task_message = RegisterWindowMessageW(L"Client_CustomTask");
    // From a thread of its own, as another program would, while this task holds the loop: the
    // queue then holds each forged message, a probe, and only after them the task's own wake-up.
    std::thread([&] {
      int task = 2;
      for (WPARAM forged : {WPARAM{0x41414140}, WPARAM{0}}) {
        EXPECT_TRUE(PostMessageW(windows.front(), task_message, forged, 0));
        EXPECT_TRUE(PostMessageW(probe, WM_USER, 100 + task, 0));
        loop.PostClosure(base::BindOnce([&order, task] { order.push_back(task); }));
        ++task;
      }
      loop.PostClosure(base::BindOnce([&] {
        DestroyWindow(probe);
        loop.Quit();
      }));
    }).join();
  }));

  EXPECT_EQ(loop.Run(), 0);
  EXPECT_EQ(order, (std::vector<int>{1, 102, 2, 103, 3}));
  EXPECT_TRUE(capture.Contains("not posted by the loop", cef_logging::LOGGING_WARNING));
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
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_TRUE(win_sim::WindowsOfClass(L"Client_MessageWindow").empty()) << "gone with the run";

  bool ran = false, released = false;
  loop.PostClosure(base::BindOnce(
      [&ran, &loop](ReleaseMarker) {
        ran = true;
        loop.Quit();
      },
      ReleaseMarker(&released)));
  ASSERT_FALSE(released) << "the task was dropped";
  EXPECT_EQ(loop.Run(), 0);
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
  EXPECT_THROW(loop.Run(), std::runtime_error);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(win_sim::WindowsOfClass(L"Client_MessageWindow").empty()) << "gone with the run";
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_TRUE(ran);
}

// Another program posts WM_QUIT to the loop's thread, as any program can, with a code of its own:
// the loop logs it and goes on; only its own Quit ends it, with 0.
TEST_F(MultithreadedLoopTest, WmQuitThatAnotherProgramPostsEndsNothing) {
  client::MainMessageLoopMultithreadedWin loop;
  cef_sim::ScopedLogCapture capture;
  const DWORD loop_thread = GetCurrentThreadId();
  bool ran_after = false;
  loop.PostClosure(base::BindOnce([&] {
    std::thread([loop_thread] {
      EXPECT_TRUE(PostThreadMessageW(loop_thread, WM_QUIT, 7, 0));
    }).join();
    // Queued behind the WM_QUIT.
    loop.PostClosure(base::BindOnce([&] {
      ran_after = true;
      loop.Quit();
    }));
  }));
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_TRUE(ran_after) << "the loop ended on the other program's WM_QUIT";
  EXPECT_TRUE(capture.Contains("ignored a WM_QUIT that it did not post (code 7)",
                               cef_logging::LOGGING_WARNING));
}

TEST_F(MultithreadedLoopTest, TasksQueuedWhenTheLoopNeverRanAreReleased) {
  bool ran = false, released = false;
  cef_sim::ScopedLogCapture capture;
  {
    client::MainMessageLoopMultithreadedWin loop;
    loop.PostClosure(
        base::BindOnce([&ran](ReleaseMarker) { ran = true; }, ReleaseMarker(&released)));
    EXPECT_FALSE(released);
  }
  EXPECT_FALSE(ran);
  EXPECT_TRUE(released);
  EXPECT_TRUE(capture.Contains("not run", cef_logging::LOGGING_WARNING));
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
  EXPECT_EQ(loop.Run(), 0);
  closer.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kTasks));
    for (int i = 0; i < kTasks; ++i)
      EXPECT_EQ(seen[t][i], i);
  }
}

}  // namespace
