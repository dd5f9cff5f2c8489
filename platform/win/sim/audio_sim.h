// Controls of the simulated audio output, for tests.
#pragma once

#include "platform/win/windef.h"

namespace win_sim {

// Whether the machine has a default audio output. Default: yes.
void SetAudioOutputPresent(bool present);
// The master volume of the default output (scalar 0.0 to 1.0). Default 0.8.
void SetMasterVolume(float level);
float MasterVolume();
// How many times the master volume was set through the endpoint.
int MasterVolumeSetCount();

// Failures of the endpoint's calls, until set back to S_OK.
void FailEndpointActivation(HRESULT hresult);
void FailGetMasterVolume(HRESULT hresult);
void FailSetMasterVolume(HRESULT hresult);

// Enumerators, devices and endpoint volumes not yet released.
int LiveAudioObjects();

void ResetAudio();

}  // namespace win_sim
