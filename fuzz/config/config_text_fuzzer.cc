// Configuration texts as the file and the page send them: SetFromJson may throw only its own
// documented error, and a text the reader takes is logged as its document, which parses again and
// shows no value of a secret-like member.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <json/value.h>

#include "config/json_text_parse.h"
#include "config/log_redaction.h"
#include "config/orvel_configuration.h"
#include "fuzz/config/fuzz_environment.h"

namespace {

bool HasUnmaskedSecret(const Json::Value& value) {
  if (value.isArray()) {
    for (const Json::Value& element : value) {
      if (HasUnmaskedSecret(element)) return true;
    }
  } else if (value.isObject()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (IsSecretConfigKey(it.name())) {
        const bool masked = it->isNull() || (it->isString() && (it->asString().empty() ||
                                                                it->asString() == kRedactedValue));
        if (!masked) return true;
      } else if (HasUnmaskedSecret(*it)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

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

  const std::string logged = RedactConfigText(text);
  Json::Value document;
  std::string errors;
  if (ParseJsonText(text, &document, &errors)) {
    Json::Value logged_document;
    if (!ParseJsonText(logged, &logged_document, &errors)) __builtin_trap();
    if (HasUnmaskedSecret(logged_document)) __builtin_trap();
  }
  return 0;
}
