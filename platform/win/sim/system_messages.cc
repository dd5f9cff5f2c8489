// The system's message texts (FormatMessageW) and the local heap.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win/errhandlingapi.h"
#include "platform/win/format_message.h"
#include "platform/win/sim/process_sim.h"
#include "platform/win/winerror.h"

namespace {

// Simulates FormatMessageW over a small fixed table of system error texts, and a local heap that
// counts live blocks. FormatMessageW either allocates its result with LocalAlloc, which the caller
// frees with LocalFree, or copies it into the caller's buffer. g_outstanding lets tests check
// through OutstandingLocalMemory that every block was freed.
constexpr DWORD kErrorMrMidNotFound = 317;

std::atomic<int> g_outstanding{0};

// Texts end in CR LF. Inserts such as %1 are returned literally, because the arguments are never
// applied. Unknown ids give null.
const wchar_t* SystemMessage(DWORD id) {
  switch (id) {
    case 0:
      return L"The operation completed successfully.\r\n";
    case 2:
      return L"The system cannot find the file specified.\r\n";
    case 3:
      return L"The system cannot find the path specified.\r\n";
    case 5:
      return L"Access is denied.\r\n";
    case 6:
      return L"The handle is invalid.\r\n";
    case 8:
      return L"Not enough memory resources are available to process this command.\r\n";
    case 31:
      return L"A device attached to the system is not functioning.\r\n";
    case 87:
      return L"The parameter is incorrect.\r\n";
    case 193:
      return L"%1 is not a valid Win32 application.\r\n";
    case 267:
      return L"The directory name is invalid.\r\n";
    default:
      return nullptr;
  }
}

}  // namespace

DWORD FormatMessageW(DWORD flags, LPCVOID /*source*/, DWORD message_id, DWORD /*language_id*/,
                     LPWSTR buffer, DWORD size, va_list* /*arguments*/) {
  // Only FORMAT_MESSAGE_FROM_SYSTEM is served; the source, language and arguments are ignored.
  const wchar_t* text = (flags & FORMAT_MESSAGE_FROM_SYSTEM) ? SystemMessage(message_id) : nullptr;
  if (!text) {
    SetLastError(kErrorMrMidNotFound);
    return 0;
  }
  const std::wstring message = text;
  const DWORD length = static_cast<DWORD>(message.size());
  // In this mode `buffer` actually points to an LPWSTR that receives the new block. The returned
  // length excludes the terminator.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    if (!buffer) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    auto* copy = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (length + 1) * sizeof(WCHAR)));
    std::memcpy(copy, message.c_str(), (length + 1) * sizeof(WCHAR));
    *reinterpret_cast<LPWSTR*>(buffer) = copy;
    return length;
  }
  // The size must include the terminator. For id 5, the text is 19 characters, so size must be at
  // least 20, and the call returns 19.
  if (!buffer || size < length + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, message.c_str(), (length + 1) * sizeof(WCHAR));
  return length;
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  // A request for zero bytes allocates 1 byte, so a non-null block still comes back and is
  // counted.
  void* memory = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1)
                                         : std::malloc(bytes ? bytes : 1);
  if (memory) ++g_outstanding;
  return memory;
}

// Always returns null, which signals success; freeing null is a no-op.
HLOCAL LocalFree(HLOCAL memory) {
  if (memory) {
    --g_outstanding;
    std::free(memory);
  }
  return nullptr;
}

namespace win_sim {
int OutstandingLocalMemory() { return g_outstanding.load(); }
}  // namespace win_sim
