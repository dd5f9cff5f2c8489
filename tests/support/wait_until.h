// Bounded waits on what another thread does.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace orvel_test {

// A limit far above any normal run, for waits on what another thread does.
inline constexpr std::chrono::seconds kSafetyLimit{20};

// Waits until `done` holds, checking it again every few milliseconds; false after `limit`.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = kSafetyLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace orvel_test
