// The lockdown facade: the operations through which the configuration, the start-up and the page
// events reach the lockdown monitors (the configuration's LockdownDelegate), and the engine
// settings built on its cache folder.
#pragma once

#include <string>

#include "config/lockdown_delegate.h"
#include "platform/cef/cef_scoped_temp_dir.h"
#include "platform/cef/cef_types.h"

class OrvelCefClient : public LockdownDelegate {
 public:
  OrvelCefClient();
  // Deletes the cache folder that root_cache_dir holds, if any.
  virtual ~OrvelCefClient();

  OrvelCefClient(const OrvelCefClient&) = delete;
  OrvelCefClient& operator=(const OrvelCefClient&) = delete;

  void SetSingleWindow(bool single) override = 0;
  // True when the keyboard filter is in the requested state.
  bool CheckKeys(bool enable) override = 0;
  void SetMaximized(bool maximized) override = 0;
  // True when the display affinity was applied.
  bool SetCaptureAffinity(bool exclude) override = 0;
  void ShowCaptionedMaximized() override = 0;
  void ShowMessage(const std::wstring& text) override = 0;

  // The engine settings every run starts from: a new, empty cache folder (root_cache_dir) and
  // the log severity WARNING. Throws std::runtime_error when the folder cannot be made, also on a
  // second call (defined in orvel_cef_client_settings.cc).
  CefSettings GetSettings();

  // The engine's cache root: empty until the engine settings are built.
  CefScopedTempDir root_cache_dir;
};
