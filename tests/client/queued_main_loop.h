// A main loop for tests: its tasks run on the thread that made it, when the test asks.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "shell/main_message_loop.h"

namespace orvel_test {

class QueuedMainLoop : public client::MainMessageLoop {
 public:
  int Run() override { return 0; }
  void Quit() override { ++quit_count; }
  void PostTask(CefRefPtr<CefTask> task) override {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(task);
  }
  bool RunsTasksOnCurrentThread() const override { return std::this_thread::get_id() == owner_; }
  void SetCurrentModelessDialog(HWND) override {}

  void RunPending() {
    while (true) {
      CefRefPtr<CefTask> task;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (tasks_.empty()) return;
        task = tasks_.front();
        tasks_.pop_front();
      }
      task->Execute();
    }
  }

  const std::thread::id owner_ = std::this_thread::get_id();
  std::atomic<int> quit_count{0};

 private:
  std::mutex mutex_;
  std::deque<CefRefPtr<CefTask>> tasks_;
};

}  // namespace orvel_test
