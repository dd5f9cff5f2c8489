/*
 * Backs CoTaskMemAlloc and CoTaskMemFree with malloc and free, rounding a zero size up to one byte
 * and counting live buffers for OutstandingTaskMemory.
 */
#include <atomic>
#include <cstdlib>

#include "platform/win/combaseapi.h"
#include "platform/win/sim/win_sim.h"

namespace {
std::atomic<int> g_outstanding{0};
}

LPVOID CoTaskMemAlloc(SIZE_T size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory) ++g_outstanding;
  return memory;
}

void CoTaskMemFree(LPVOID memory) {
  if (!memory) return;
  --g_outstanding;
  std::free(memory);
}

namespace win_sim {
int OutstandingTaskMemory() { return g_outstanding.load(); }
}  // namespace win_sim
