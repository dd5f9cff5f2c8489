// Threads of this process as the host sees them: the simulated desktop's thread ids are the host's.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/win/windef.h"

namespace orvel_test {

// True once the thread `thread_id` of this process has ended; false when it still runs after a
// limit far above any normal end. The host drops a joined thread a moment after the join returns,
// hence the bounded wait.
inline bool ThreadEnds(DWORD thread_id) {
  const std::filesystem::path task = "/proc/self/task/" + std::to_string(thread_id);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::filesystem::exists(task)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace orvel_test
