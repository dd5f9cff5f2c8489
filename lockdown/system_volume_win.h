// The master volume of the default audio output, remembered at start-up and brought back when
// this object goes.
#pragma once

#include "lockdown/orvel_cef_client.h"
#include "platform/win/wrl/client.h"

class IAudioEndpointVolume;

class SystemVolumeWin : public VolumeControl {
 public:
  // Joins the calling thread to a single-threaded COM apartment and opens the default output's
  // endpoint volume; without one, every operation returns false.
  SystemVolumeWin();
  // Re-applies the start-up level when this object last set another one.
  ~SystemVolumeWin() override;

  bool SetLevel(float level) override;
  bool Mute() override;
  bool Restore() override;

  bool active() const { return active_; }
  float startup_level() const { return startup_level_; }
  float current_level() const { return current_level_; }

 private:
  bool ApplyLevel(float level);

  Microsoft::WRL::ComPtr<IAudioEndpointVolume> endpoint_volume_;
  float current_level_ = 0.0f;
  float startup_level_ = 0.0f;
  bool active_ = false;
  bool com_initialized_ = false;
};
