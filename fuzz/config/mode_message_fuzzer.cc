// "mode" payloads: only the documented errors leave ParseModeMessage, and a payload that throws
// leaves the flag as it was.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <json/value.h>

#include "config/permissive_mode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (bool start : {true, false}) {
    PermissiveMode flag{start};
    try {
      ParseModeMessage(&flag, text);
    } catch (const Json::LogicError&) {  // a member of the wrong type; reader exceptions stay inside
      if (ReadFlag(&flag) != start) __builtin_trap();
    } catch (const std::runtime_error&) {
      if (ReadFlag(&flag) != start) __builtin_trap();
    }
  }
  return 0;
}
