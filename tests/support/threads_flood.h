// Another program that keeps threads' message queues full, as any program of the same user can:
// one thread per target thread posts a harmless registered message to it as fast as it can until
// Stop, so that while the queue is full every post the program makes to that thread is refused
// (ERROR_NOT_ENOUGH_QUOTA). The refusals it met tell whether a queue really was full: a test that
// does not see one proves nothing. For the whole program's threads; queue_flood.h floods one
// thread of a unit under test, with a safety limit of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/win/windows.h"

namespace orvel_test {

class ThreadsFlood {
 public:
  ThreadsFlood() = default;
  ThreadsFlood(const ThreadsFlood&) = delete;
  ThreadsFlood& operator=(const ThreadsFlood&) = delete;
  ~ThreadsFlood() { Stop(); }

  // The message every flood posts: registered, so that no window of the program knows it. Its
  // thread messages have no window to go to.
  static UINT Message() {
    static const UINT message = RegisterWindowMessageW(L"OrvelTest_QueueFlood");
    return message;
  }

  // Starts flooding each of `threads` (each must have its queue already) with `posters` threads
  // each: the more there are, the sooner a message the owner takes is replaced. Adds to a flood
  // under way; a thread flooded already is left as it is.
  void Start(const std::vector<DWORD>& threads, int posters = 1) {
    const UINT message = Message();
    std::vector<DWORD> started;
    for (DWORD thread : threads) {
      if (thread == 0 || Floods(thread)) continue;
      for (int i = 0; i < posters; ++i) started.push_back(thread);
    }
    for (DWORD thread : started) {
      auto flooder = std::make_unique<Flooder>();
      flooder->target = thread;
      Flooder* self = flooder.get();
      flooder->thread = std::thread([this, self, message] {
        while (!self->stop.load(std::memory_order_relaxed)) {
          if (PostThreadMessageW(self->target, message, 0, 0)) {
            posted_.fetch_add(1, std::memory_order_relaxed);
            continue;
          }
          if (GetLastError() == ERROR_NOT_ENOUGH_QUOTA) {
            refused_.fetch_add(1, std::memory_order_relaxed);
            self->refused.fetch_add(1, std::memory_order_relaxed);
          } else {
            failed_.fetch_add(1, std::memory_order_relaxed);
          }
          // The queue is full (or the thread has gone): let its owner take a message.
          std::this_thread::yield();
        }
      });
      flooders_.push_back(std::move(flooder));
    }
  }

  // Stops every flooder and waits for it. What stays in the queues is taken by their threads in
  // turn, as the messages of any other program.
  void Stop() {
    for (auto& flooder : flooders_) flooder->stop = true;
    for (auto& flooder : flooders_) {
      if (flooder->thread.joinable()) flooder->thread.join();
    }
    flooders_.clear();
  }

  bool Running() const { return !flooders_.empty(); }

  // Since construction or the last ResetCounts: posts taken into a queue, posts refused because
  // the queue was full, and posts that failed otherwise (the thread had gone).
  std::uint64_t Posted() const { return posted_; }
  std::uint64_t Refused() const { return refused_; }
  std::uint64_t Failed() const { return failed_; }
  void ResetCounts() {
    posted_ = 0;
    refused_ = 0;
    failed_ = 0;
    for (auto& flooder : flooders_) flooder->refused = 0;
  }
  // True once a post to each flooded thread was refused since the last ResetCounts: each queue
  // was full at least once.
  bool EveryQueueFull() const {
    for (const auto& flooder : flooders_) {
      if (flooder->refused == 0) return false;
    }
    return !flooders_.empty();
  }

 private:
  struct Flooder {
    DWORD target = 0;
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> refused{0};
    std::thread thread;
  };

  bool Floods(DWORD thread) const {
    for (const auto& flooder : flooders_) {
      if (flooder->target == thread) return true;
    }
    return false;
  }

  std::vector<std::unique_ptr<Flooder>> flooders_;
  std::atomic<std::uint64_t> posted_{0};
  std::atomic<std::uint64_t> refused_{0};
  std::atomic<std::uint64_t> failed_{0};
};

}  // namespace orvel_test
