// Another program of the same user that keeps threads' message queues full, as any program can:
// threads of its own post one message to each flooded thread as fast as they can, so that while a
// queue is full every post the program makes to that thread is refused (ERROR_NOT_ENOUGH_QUOTA).
// The refusals the flood met tell whether a queue really was full: a test that saw none proves
// nothing.
//
// Its parameters: the message (WM_NULL by default; WM_QUIT is a posted message like any other),
// the posting threads per flooded thread, and a safety limit. Should a test go wrong and wait for
// what never comes, the flood ends at the limit (counted from the start of a flood, and also kept
// after Stop until the flood goes or starts anew), waits until the flooded threads have taken what
// was posted, and runs `on_limit` (which lets the code under test end) on its watch thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win/sim/windows_sim.h"
#include "platform/win/windows.h"
#include "tests/support/wait_until.h"

namespace orvel_test {

struct FloodOptions {
  // What the flood posts: by default WM_NULL, which does nothing and, as a thread message, reaches
  // no window.
  UINT message = WM_NULL;
  // Posting threads for each flooded thread: the more there are, the sooner a place its owner
  // frees is taken again.
  int posters = 1;
  // The posting threads win every race for a place the flooded thread frees in its full queue
  // (win_sim::KeepQueueFull), as they may on Windows: every post of the program's own to it is
  // refused, on a busy machine as on an idle one.
  bool wins_every_race = false;
  // Else a posting thread refused by the full queue posts again at once, or after this pause, as
  // a thread of another program that loses its core does: the flooded thread frees places
  // meanwhile, and the program's own posts race the flood's for them (some refused, others let
  // in behind the flood's messages) on a busy machine as on an idle one.
  std::chrono::milliseconds pause_when_refused{0};
  std::chrono::milliseconds limit = kSafetyLimit;
  std::function<void()> on_limit = {};
};

class MessageFlood {
 public:
  explicit MessageFlood(FloodOptions options = {}) : options_(std::move(options)) {
    watch_ = std::thread([this] { Watch(); });
  }
  // Floods `thread` at once.
  explicit MessageFlood(DWORD thread, FloodOptions options = {})
      : MessageFlood(std::move(options)) {
    Start({thread});
  }
  ~MessageFlood() {
    Stop();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      gone_ = true;
    }
    changed_.notify_all();
    watch_.join();
  }
  MessageFlood(const MessageFlood&) = delete;
  MessageFlood& operator=(const MessageFlood&) = delete;

  // Starts flooding each of `threads` (each must have its queue already). Adds to a flood under
  // way; a thread flooded already is left as it is. A start while nothing floods starts the
  // safety limit afresh.
  void Start(const std::vector<DWORD>& threads) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!FloodingLocked()) {
      JoinPostersLocked();  // those a safety limit stopped
      deadline_ = std::chrono::steady_clock::now() + options_.limit;
    }
    for (DWORD thread : threads) {
      if (thread == 0 || FloodsLocked(thread)) continue;
      if (options_.wins_every_race) win_sim::KeepQueueFull(thread, options_.message);
      for (int i = 0; i < options_.posters; ++i) {
        auto poster = std::make_unique<Poster>();
        poster->target = thread;
        Poster* self = poster.get();
        poster->thread = std::thread([this, self] { Post(*self); });
        posters_.push_back(std::move(poster));
      }
    }
    changed_.notify_all();
  }

  // Posts no more, and waits for every posting thread. What stays in the queues is taken by their
  // threads in turn, as the messages of any other program.
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    EndLocked();
    JoinPostersLocked();
    changed_.notify_all();
  }

  // Waits until every flooded thread's queue holds the posted-message quota; false after the
  // safety limit.
  bool WaitUntilFull() const {
    const size_t quota = win_sim::PostQuota();
    return WaitUntil(
        [&] {
          for (DWORD thread : Targets()) {
            if (win_sim::QueuedMessages(thread).size() < quota) return false;
          }
          return true;
        },
        options_.limit);
  }

  // Posting now.
  bool running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return FloodingLocked();
  }
  // The test went wrong: a flood ended at its safety limit.
  bool reached_limit() const { return reached_limit_; }

  // Since construction or the last ResetCounts: posts taken into a queue, posts refused because
  // the queue was full, and posts that failed otherwise (the thread had gone).
  std::uint64_t Posted() const { return posted_; }
  std::uint64_t Refused() const { return refused_; }
  std::uint64_t Failed() const { return failed_; }
  void ResetCounts() {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_ = 0;
    refused_ = 0;
    failed_ = 0;
    for (auto& poster : posters_) poster->refused = 0;
  }
  // True once a post to each flooded thread was refused since the last ResetCounts: each queue
  // was full at least once.
  bool EveryQueueFull() const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& poster : posters_) {
      if (poster->refused == 0) return false;
    }
    return !posters_.empty();
  }

  // Every thread that has posted for this flood (to tell its posts from the program's own).
  std::vector<DWORD> PosterThreads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<DWORD> threads = poster_threads_;
    for (const auto& poster : posters_) {
      if (poster->thread_id != 0) threads.push_back(poster->thread_id);
    }
    return threads;
  }

 private:
  struct Poster {
    DWORD target = 0;
    std::atomic<DWORD> thread_id{0};
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> refused{0};
    std::thread thread;
  };

  void Post(Poster& self) {
    self.thread_id = GetCurrentThreadId();
    while (!self.stop.load(std::memory_order_relaxed)) {
      if (PostThreadMessageW(self.target, options_.message, 0, 0)) {
        posted_.fetch_add(1, std::memory_order_relaxed);
        continue;
      }
      if (GetLastError() == ERROR_NOT_ENOUGH_QUOTA) {
        refused_.fetch_add(1, std::memory_order_relaxed);
        self.refused.fetch_add(1, std::memory_order_relaxed);
      } else {
        failed_.fetch_add(1, std::memory_order_relaxed);
      }
      // The queue is full (or the thread has gone): its owner takes a message meanwhile. A queue
      // kept full needs no posts to stay full.
      if (options_.wins_every_race) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      } else if (options_.pause_when_refused.count() > 0) {
        std::this_thread::sleep_for(options_.pause_when_refused);
      } else {
        std::this_thread::yield();
      }
    }
  }

  bool FloodingLocked() const {
    return std::any_of(posters_.begin(), posters_.end(),
                       [](const auto& poster) { return !poster->stop; });
  }
  bool FloodsLocked(DWORD thread) const {
    return std::any_of(posters_.begin(), posters_.end(), [&](const auto& poster) {
      return poster->target == thread && !poster->stop;
    });
  }
  std::vector<DWORD> Targets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return TargetsOfLocked();
  }

  // Waits for the posting threads told to stop, and forgets them but for their thread ids. They
  // never take the lock.
  void JoinPostersLocked() {
    for (auto& poster : posters_) {
      poster->thread.join();
      poster_threads_.push_back(poster->thread_id);
    }
    posters_.clear();
  }

  // Tells every posting thread to stop; the queues are no longer kept full.
  void EndLocked() {
    for (auto& poster : posters_) {
      if (options_.wins_every_race && !poster->stop) win_sim::StopKeepingQueueFull(poster->target);
      poster->stop = true;
    }
  }

  // Ends a flood at its safety limit.
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!gone_) {
      if (deadline_ && std::chrono::steady_clock::now() >= *deadline_) {
        deadline_.reset();
        reached_limit_ = true;
        const std::vector<DWORD> targets = TargetsOfLocked();
        EndLocked();
        lock.unlock();
        WaitUntil([&] {
          return std::all_of(targets.begin(), targets.end(), [](DWORD thread) {
            return win_sim::QueuedMessages(thread).empty();
          });
        });
        if (options_.on_limit) options_.on_limit();
        lock.lock();
        continue;
      }
      if (deadline_) {
        changed_.wait_until(lock, *deadline_);
      } else {
        changed_.wait(lock);
      }
    }
  }

  std::vector<DWORD> TargetsOfLocked() const {
    std::vector<DWORD> targets;
    for (const auto& poster : posters_) targets.push_back(poster->target);
    return targets;
  }

  FloodOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Poster>> posters_;
  std::vector<DWORD> poster_threads_;  // of the posting threads joined
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool gone_ = false;
  std::atomic<bool> reached_limit_{false};
  std::atomic<std::uint64_t> posted_{0};
  std::atomic<std::uint64_t> refused_{0};
  std::atomic<std::uint64_t> failed_{0};
  std::thread watch_;
};

}  // namespace orvel_test
