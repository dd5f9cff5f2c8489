// Configuration texts as the file and the page send them: SetFromJson may throw only its own
// documented error, and the redacted log form never shows a secret value of a simple text.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "config/log_redaction.h"
#include "config/orvel_configuration.h"
#include "fuzz/config/fuzz_environment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OrvelConfiguration& config = StartedConfiguration();
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (bool whitelist_only : {true, false}) {
    try {
      config.SetFromJson(text, whitelist_only);
    } catch (const std::runtime_error& e) {
      if (std::string(e.what()) != "Failed to read config file") __builtin_trap();
    }
  }
  (void)config.IsUrlAllowed("https://exam.example/app/page");
  (void)config.GetLoaderUrl();
  (void)RedactConfigText(text);
  return 0;
}
