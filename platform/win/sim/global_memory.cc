// Global memory blocks (fixed: the handle is the block's address).
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/win/global_memory.h"
#include "platform/win/sim/ole_sim.h"
#include "platform/win/winerror.h"
#include "platform/win/errhandlingapi.h"

namespace {

// Size is the requested byte count, 0 included; locks counts GlobalLock calls not yet undone.
struct Block {
  SIZE_T size;
  int locks;
};

std::mutex g_mutex;
// Allocated once and never destroyed, so the map outlives the end of static destruction.
std::map<HGLOBAL, Block>& Blocks() {
  static auto* blocks = new std::map<HGLOBAL, Block>;
  return *blocks;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  // A zero-byte request still allocates one byte, which gives a distinct non-null handle, while
  // GlobalSize reports 0.
  void* memory = (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1)
                                         : std::malloc(bytes ? bytes : 1);
  if (!memory) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  Blocks()[memory] = Block{bytes, 0};
  return memory;
}

// An unknown handle sets ERROR_INVALID_HANDLE and is returned unchanged; success returns null.
HGLOBAL GlobalFree(HGLOBAL memory) {
  if (!memory) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!Blocks().erase(memory)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return memory;
    }
  }
  std::free(memory);
  return nullptr;
}

LPVOID GlobalLock(HGLOBAL memory) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Blocks().find(memory);
  if (it == Blocks().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++it->second.locks;
  return memory;
}

// Returns TRUE while locks remain: after two locks the first unlock gives TRUE and the second
// gives FALSE. Unlocking a block with no locks gives FALSE.
BOOL GlobalUnlock(HGLOBAL memory) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Blocks().find(memory);
  if (it == Blocks().end() || it->second.locks == 0) return FALSE;
  return --it->second.locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL memory) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Blocks().find(memory);
  return it == Blocks().end() ? 0 : it->second.size;
}

namespace win_sim {

// Counts the blocks allocated and not yet freed.
int OutstandingGlobalMemory() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return static_cast<int>(Blocks().size());
}

}  // namespace win_sim
