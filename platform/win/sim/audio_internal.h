// The simulated audio devices, as the COM runtime creates them.
#pragma once

#include "platform/win/windef.h"

namespace win_sim::internal {

HRESULT CreateDeviceEnumerator(REFIID iid, void** object);

}  // namespace win_sim::internal
