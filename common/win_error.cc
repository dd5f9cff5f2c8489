/*
 * Formats an HRESULT as eight hex digits and, for log lines, with an "HRESULT=0x" prefix.
 */
#include "common/win_error.h"

#include <cstdint>
#include <cstdio>

namespace client {

std::string HResultHex(HRESULT result) {
  // Room for eight digits and the terminating NUL.
  char text[9];
  std::snprintf(text, sizeof(text), "%08x", static_cast<std::uint32_t>(result));
  return text;
}

std::string HResultText(HRESULT result) { return "HRESULT=0x" + HResultHex(result); }

}  // namespace client
