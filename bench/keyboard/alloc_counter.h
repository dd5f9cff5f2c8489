// Counts heap allocations made through operator new in this program (all threads).
#pragma once

#include <cstdint>

namespace orvel_bench {

uint64_t AllocationCount();

}  // namespace orvel_bench
