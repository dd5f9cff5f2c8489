/*
 * The Windows process and thread ids come from the host's getpid and gettid system calls.
 */
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/win/processthreadsapi.h"

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }
