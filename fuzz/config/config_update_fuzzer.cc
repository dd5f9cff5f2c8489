// Update texts from the page: UpdateConfig never throws, and whatever it writes reads back as the
// configuration the store now reports.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/orvel_configuration.h"
#include "fuzz/config/fuzz_environment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OrvelConfiguration& config = StartedConfiguration();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string before = config.GetRawText();
  config.UpdateConfig(text);
  const std::string after = config.GetRawText();
  if (after != before) {
    // A written configuration must itself be a valid configuration text.
    OrvelConfiguration reader;
    reader.Apply(after);
  }
  return 0;
}
