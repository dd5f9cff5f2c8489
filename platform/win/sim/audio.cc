// The simulated audio output: a device enumerator, the default render device and its endpoint
// volume, all over one master volume.
#include <atomic>
#include <mutex>

#include "platform/win/endpointvolume.h"
#include "platform/win/mmdeviceapi.h"
#include "platform/win/sim/audio_internal.h"
#include "platform/win/sim/audio_sim.h"
#include "platform/win/winerror.h"
#include "platform/win/wrl/implements.h"

namespace {

constexpr float kDefaultVolume = 0.8f;

// Settings shared by every audio object and by the test controls. A fail_* value other than S_OK
// is returned by the matching call instead of doing its work. `set_count` counts only the
// successful SetMasterVolumeLevelScalar calls, not SetMasterVolume.
struct AudioState {
  bool present = true;
  float volume = kDefaultVolume;
  int set_count = 0;
  HRESULT fail_activation = S_OK;
  HRESULT fail_get = S_OK;
  HRESULT fail_set = S_OK;
};

std::mutex g_mutex;
AudioState g_state;
// Number of audio objects alive now, kept by the AudioObject constructor and destructor;
// ResetAudio leaves it alone.
std::atomic<int> g_live{0};

// A simulated audio object, counted while it lives.
template <typename Interface>
class AudioObject : public Microsoft::WRL::RuntimeClass<
                        Microsoft::WRL::RuntimeClassFlags<Microsoft::WRL::ClassicCom>, Interface> {
 public:
  AudioObject() { ++g_live; }
  ~AudioObject() override { --g_live; }
};

class EndpointVolume : public AudioObject<IAudioEndpointVolume> {
 public:
  HRESULT SetMasterVolumeLevelScalar(float level, LPCGUID /*event_context*/) override {
    // Example: 1.5 fails here, and neither the volume nor set_count changes.
    if (!(level >= 0.0f && level <= 1.0f)) return E_INVALIDARG;  // NaN included
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_state.fail_set != S_OK) return g_state.fail_set;
    g_state.volume = level;
    ++g_state.set_count;
    return S_OK;
  }
  HRESULT GetMasterVolumeLevelScalar(float* level) override {
    if (!level) return E_POINTER;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_state.fail_get != S_OK) return g_state.fail_get;
    *level = g_state.volume;
    return S_OK;
  }
};

class Device : public AudioObject<IMMDevice> {
 public:
  HRESULT Activate(REFIID iid, DWORD /*cls_context*/, PROPVARIANT* /*activation_params*/,
                   void** interface_object) override {
    if (!interface_object) return E_POINTER;
    *interface_object = nullptr;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      // An injected failure is returned before the interface is checked, so it wins even for an
      // unsupported iid.
      if (g_state.fail_activation != S_OK) return g_state.fail_activation;
    }
    if (!(iid == IID_IAudioEndpointVolume)) return E_NOINTERFACE;
    *interface_object = static_cast<IAudioEndpointVolume*>(new EndpointVolume());
    return S_OK;
  }
};

class DeviceEnumerator : public AudioObject<IMMDeviceEnumerator> {
 public:
  HRESULT GetDefaultAudioEndpoint(EDataFlow data_flow, ERole /*role*/,
                                  IMMDevice** endpoint) override {
    if (!endpoint) return E_POINTER;
    *endpoint = nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Only the render flow has a device, and only while output is present; the role is ignored.
    if (data_flow != eRender || !g_state.present) return E_NOTFOUND;
    *endpoint = new Device();
    return S_OK;
  }
};

}  // namespace

namespace win_sim {

namespace internal {
HRESULT CreateDeviceEnumerator(REFIID iid, void** object) {
  // The temporary from Make is released at the end of the statement, leaving the caller's
  // reference from QueryInterface as the only one.
  return Microsoft::WRL::Make<DeviceEnumerator>()->QueryInterface(iid, object);
}
}  // namespace internal

void SetAudioOutputPresent(bool present) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_state.present = present;
}

// Bypasses the range check and the counter, so a test can set any value directly.
void SetMasterVolume(float level) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_state.volume = level;
}

float MasterVolume() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_state.volume;
}

int MasterVolumeSetCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_state.set_count;
}

void FailEndpointActivation(HRESULT hresult) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_state.fail_activation = hresult;
}

void FailGetMasterVolume(HRESULT hresult) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_state.fail_get = hresult;
}

void FailSetMasterVolume(HRESULT hresult) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_state.fail_set = hresult;
}

int LiveAudioObjects() { return g_live.load(); }

// Restores the default volume of 0.8, a present output, a zero count and no injected failures.
void ResetAudio() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_state = AudioState();
}

}  // namespace win_sim
