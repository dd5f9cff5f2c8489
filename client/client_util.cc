/*
 * Maps renderer termination status codes to names and reports the Windows ids of the calling
 * process and thread.
 */
#include "client/client_util.h"

#include <cctype>
#include <string_view>

#include "platform/cef/cef_parser.h"
#include "platform/win/processthreadsapi.h"

namespace client {

std::string TerminationStatusToString(int status) {
  switch (status) {
    case 0:
      return "ABNORMAL_TERMINATION";
    case 1:
      return "PROCESS_WAS_KILLED";
    case 2:
      return "PROCESS_CRASHED";
    case 3:
      return "PROCESS_OOM";
    case 4:
      return "LAUNCH_FAILED";
    case 5:
      return "INTEGRITY_FAILURE";
    default:
      // Any status outside 0 to 5, negatives included, yields an empty string.
      return std::string();
  }
}

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

}  // namespace client
