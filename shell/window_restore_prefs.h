// The placement (show state and normal bounds) a root window leaves when it closes, kept as one
// global engine preference for the windows opened later in the same run, and the switch that
// forces the show state instead.
#pragma once

#include <optional>

#include "platform/cef/cef_preference.h"
#include "platform/cef/cef_types.h"
#include "platform/cef/cef_values.h"

namespace client {

// Show states, as stored by name.
enum WindowShowState {
  kShowStateNormal = 0,
  kShowStateMinimized = 1,
  kShowStateMaximized = 2,
  kShowStateFullscreen = 3,
};

// The preference's name.
inline constexpr char kWindowRestorePreference[] = "cefclient.window_restore";

// Registers the preference (an empty dictionary by default) with the global preferences: the
// engine refuses to store a preference that was not registered while it started.
void RegisterWindowRestorePreference(CefPreferenceRegistrar* registrar);

// The forced show state ("initial-show-state"), else the saved placement, its bounds clamped into
// the work area of their display. False when neither gives a valid state. UI thread.
bool LoadWindowRestorePrefs(int& show_state, std::optional<CefRect>& bounds);

// Stores the placement; bounds in screen coordinates. The preference manager's result. UI thread.
bool SaveWindowRestorePrefs(int show_state, std::optional<CefRect> bounds);

// The show state named by `text` (ASCII letters compared lower-cased), or none.
std::optional<int> ParseShowState(const std::string& text);
// The preference's value for a placement.
CefRefPtr<CefValue> BuildWindowRestoreValue(int show_state, std::optional<CefRect> bounds);

}  // namespace client
