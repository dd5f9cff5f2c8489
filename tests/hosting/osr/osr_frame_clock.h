// Advances the desktop's clock (the performance counter) and the engine's clock of delayed tasks
// together, one millisecond at a time, running the tasks that fall due.
#pragma once

#include <cstdint>

#include "platform/cef/sim/engine_threads.h"
#include "platform/win/sim/windows_sim.h"

namespace orvel_test {

inline void AdvanceFrameClock(int64_t milliseconds) {
  for (int64_t i = 0; i < milliseconds; ++i) {
    win_sim::AdvanceClock(1);
    cef_sim::AdvanceClock(1);
  }
}

}  // namespace orvel_test
