// What the configuration store acts on when a value changes, declared here so that the store needs
// nothing above it: the lockdown (its facade, OrvelCefClient, implements LockdownDelegate) and the
// volume of the default audio output.
#pragma once

#include <string>

class LockdownDelegate {
 public:
  virtual ~LockdownDelegate() = default;

  virtual void SetSingleWindow(bool single) = 0;
  // True when the keyboard filter is in the requested state.
  virtual bool CheckKeys(bool enable) = 0;
  virtual void SetMaximized(bool maximized) = 0;
  // True when the display affinity was applied.
  virtual bool SetCaptureAffinity(bool exclude) = 0;
  virtual void ShowCaptionedMaximized() = 0;
  virtual void ShowMessage(const std::wstring& text) = 0;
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
