// The lockdown facade: the operations through which the configuration, the start-up and the page
// events reach the lockdown monitors, and the volume interface the configuration store owns.
#pragma once

#include <string>

#include "platform/cef/cef_scoped_temp_dir.h"
#include "platform/cef/cef_types.h"

class OrvelCefClient {
 public:
  OrvelCefClient();
  // Deletes the cache folder that root_cache_dir holds, if any.
  virtual ~OrvelCefClient();

  OrvelCefClient(const OrvelCefClient&) = delete;
  OrvelCefClient& operator=(const OrvelCefClient&) = delete;

  virtual void SetSingleWindow(bool single) = 0;
  // True when the keyboard filter is in the requested state.
  virtual bool CheckKeys(bool enable) = 0;
  virtual void SetMaximized(bool maximized) = 0;
  // True when the display affinity was applied.
  virtual bool SetCaptureAffinity(bool exclude) = 0;
  virtual void ShowCaptionedMaximized() = 0;
  virtual void ShowMessage(const std::wstring& text) = 0;

  // The engine settings every run starts from: a new, empty cache folder (root_cache_dir) and
  // the log severity WARNING. Throws std::runtime_error when the folder cannot be made, also on a
  // second call (defined in orvel_cef_client_settings.cc).
  CefSettings GetSettings();

  // The engine's cache root: empty until the engine settings are built.
  CefScopedTempDir root_cache_dir;
};

// Volume of the default audio output. This base does nothing and reports success. Defined here in
// full, so that the configuration store, which makes the default one, needs only this header.
class VolumeControl {
 public:
  VolumeControl() = default;
  virtual ~VolumeControl() = default;

  VolumeControl(const VolumeControl&) = delete;
  VolumeControl& operator=(const VolumeControl&) = delete;

  // level from 0.0 to 1.0.
  virtual bool SetLevel(float /*level*/) { return true; }
  virtual bool Mute() { return true; }
  virtual bool Restore() { return true; }
};
