// The placement a root window had when it closed (show state and normal bounds), kept as the
// global engine preference "cefclient.window_restore" for windows opened later in the run. The
// switch "initial-show-state" forces the show state. UI thread.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/cef/cef_types.h"

namespace client {

// Show states: 0 normal, 1 minimized, 2 maximized, 3 fullscreen. Bounds are in screen
// coordinates. False when nothing usable is stored (the outputs are then untouched).
bool LoadWindowRestorePrefs(int32_t& show_state, std::optional<CefRect>& bounds);
// The preference manager's result.
bool SaveWindowRestorePrefs(int32_t show_state, std::optional<CefRect> bounds);

}  // namespace client
