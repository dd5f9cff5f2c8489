// The engine settings that every run starts from: a fresh, empty profile folder.
#include <stdexcept>

#include "lockdown/orvel_cef_client.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_logging.h"

CefSettings OrvelCefClient::GetSettings() {
  CefSettings settings;
  settings.cache_path.clear();

  // Fails when this client made its folder already, or when the engine cannot make one. The
  // folder is owned by root_cache_dir and deleted with the client.
  CefString folder;
  if (!root_cache_dir.IsEmpty() || !CefCreateNewTempDirectory("scoped_dir", folder) ||
      !root_cache_dir.Set(folder)) {
    constexpr char kError[] = "Failed to create a temporary directory!";
    LOG(ERROR) << kError;
    throw std::runtime_error(kError);
  }
  settings.root_cache_path = root_cache_dir.GetPath();
  settings.log_severity = LOGSEVERITY_WARNING;
  return settings;
}
