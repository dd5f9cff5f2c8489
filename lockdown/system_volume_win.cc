/*
 * Wraps the default audio output's master volume. The constructor joins COM, finds the default
 * render endpoint and reads its level as the start-up level; only when all of that works is the
 * object marked active. SetLevel, Mute and Restore all go through ApplyLevel, which records the
 * level it set. The destructor compares that record with the start-up level to decide whether to
 * put the start-up level back, before it releases the endpoint and leaves COM.
 */
#include "lockdown/system_volume_win.h"

#include "common/win_error.h"
#include "platform/cef/cef_logging.h"
#include "platform/win/endpointvolume.h"
#include "platform/win/mmdeviceapi.h"
#include "platform/win/objbase.h"
#include "platform/win/winerror.h"

SystemVolumeWin::SystemVolumeWin() {
  // Remembered so that the destructor calls CoUninitialize only to balance a successful call;
  // S_FALSE counts as success and is balanced too.
  com_initialized_ = SUCCEEDED(CoInitialize(nullptr));

  Microsoft::WRL::ComPtr<IMMDeviceEnumerator> enumerator;
  HRESULT hr = CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IMMDeviceEnumerator,
                                reinterpret_cast<void**>(enumerator.GetAddressOf()));
  Microsoft::WRL::ComPtr<IMMDevice> device;
  if (SUCCEEDED(hr) && enumerator) {
    hr = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device.GetAddressOf());
  }
  if (FAILED(hr) || !device) {
    LOG(INFO) << "SystemVolumeWin: no default audio output (" << client::HResultText(hr) << ")";
    return;
  }

  hr = device->Activate(IID_IAudioEndpointVolume, CLSCTX_INPROC_SERVER, nullptr,
                        reinterpret_cast<void**>(endpoint_volume_.GetAddressOf()));
  if (FAILED(hr) || !endpoint_volume_) {
    LOG(INFO) << "SystemVolumeWin: the endpoint volume is not available ("
              << client::HResultText(hr) << ")";
    endpoint_volume_.Reset();
    return;
  }

  float level = 0.0f;
  hr = endpoint_volume_->GetMasterVolumeLevelScalar(&level);
  if (FAILED(hr)) {
    LOG(INFO) << "SystemVolumeWin: the master volume cannot be read (" << client::HResultText(hr)
              << ")";
    return;
  }
  startup_level_ = level;
  active_ = true;
}

SystemVolumeWin::~SystemVolumeWin() {
  // A NaN level compares unequal, so it is replaced too.
  if (active_ && !(current_level_ == startup_level_)) ApplyLevel(startup_level_);
  endpoint_volume_.Reset();
  if (com_initialized_) CoUninitialize();
  active_ = false;
}

bool SystemVolumeWin::ApplyLevel(float level) {
  // Only a successful set updates current_level_, so after a failed one the destructor compares
  // against the last level that took.
  if (FAILED(endpoint_volume_->SetMasterVolumeLevelScalar(level, nullptr))) return false;
  current_level_ = level;
  return true;
}

bool SystemVolumeWin::SetLevel(float level) {
  if (!active_) return false;
  return ApplyLevel(level);
}

bool SystemVolumeWin::Mute() {
  if (!active_) return false;
  return ApplyLevel(0.0f);
}

bool SystemVolumeWin::Restore() {
  if (!active_ || current_level_ == startup_level_) return false;
  return ApplyLevel(startup_level_);
}
