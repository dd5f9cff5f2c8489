// The engine's tasks run by hand, for tests that drive the engine without a message loop.
#pragma once

#include <chrono>

#include "platform/cef/sim/engine_threads.h"
#include "tests/support/wait_until.h"

namespace orvel_test {

// Runs the engine's tasks of the calling thread (the UI thread of the standard loop) but takes no
// window message, so that a full queue stays full, until `done` holds; false after the safety
// limit.
template <class Done>
bool RunTasksUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kSafetyLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    cef_sim::RunUntilIdle(std::chrono::milliseconds(500));
    if (!done()) cef_sim::WaitForTaskOnCurrentThread(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace orvel_test
