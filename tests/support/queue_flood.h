// Another program of the same user that keeps one of the program's threads' message queues full:
// from a thread of its own it posts `message` (by default WM_NULL, which no window gets) to that
// thread as fast as it can, until it is stopped. Should the test go wrong and wait for what never
// comes, a watch ends the flood after a safety limit (also after Stop, until the flood goes), waits
// until the thread has taken what was posted, and runs `on_limit` (which lets the code under test
// end) on the flood's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "platform/cef/sim/engine_threads.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/windows.h"

namespace orvel_test {

class QueueFlood {
 public:
  static constexpr std::chrono::seconds kSafetyLimit{20};

  explicit QueueFlood(DWORD thread_id, std::function<void()> on_limit = nullptr,
                      UINT message = WM_NULL)
      : thread_id_(thread_id) {
    thread_ = std::thread([this, on_limit = std::move(on_limit), message] {
      const auto deadline = std::chrono::steady_clock::now() + kSafetyLimit;
      while (!gone_) {
        if (std::chrono::steady_clock::now() >= deadline) {
          reached_limit_ = true;
          WaitFor([this] { return win_sim::QueuedMessages(thread_id_).empty(); });
          if (on_limit) on_limit();
          return;
        }
        if (stopped_) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else if (!PostThreadMessageW(thread_id_, message, 0, 0)) {
          std::this_thread::yield();
        }
      }
    });
  }
  ~QueueFlood() {
    gone_ = true;
    thread_.join();
  }
  QueueFlood(const QueueFlood&) = delete;
  QueueFlood& operator=(const QueueFlood&) = delete;

  // Waits until the thread's queue holds the posted-message quota; false after the safety limit.
  bool WaitUntilFull() const {
    const size_t quota = win_sim::PostQuota();
    return WaitFor([&] { return win_sim::QueuedMessages(thread_id_).size() >= quota; });
  }
  // Posts no more.
  void Stop() { stopped_ = true; }
  bool running() const { return !stopped_ && !reached_limit_; }
  // The test went wrong: the flood ended by its safety limit.
  bool reached_limit() const { return reached_limit_; }

  // Waits until `done` holds; false after the safety limit.
  template <class Done>
  static bool WaitFor(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + kSafetyLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  const DWORD thread_id_;
  std::atomic<bool> stopped_{false};
  std::atomic<bool> gone_{false};
  std::atomic<bool> reached_limit_{false};
  std::thread thread_;
};

// Runs the engine's tasks of the calling thread (the UI thread of the standard loop) but takes no
// window message, so that a full queue stays full, until `done` holds; false after the safety
// limit.
template <class Done>
bool RunTasksUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + QueueFlood::kSafetyLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    cef_sim::RunUntilIdle(std::chrono::milliseconds(500));
    if (!done()) cef_sim::WaitForTaskOnCurrentThread(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace orvel_test
