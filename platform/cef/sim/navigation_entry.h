// The simulated engine's navigation entries (internal to the simulated engine).
#pragma once

#include <string>

#include "platform/cef/cef_navigation_entry.h"

namespace cef_sim {

// The entry of the page at `committed_url`; null when nothing committed. Pages that came over
// https have a secure connection.
CefRefPtr<CefNavigationEntry> MakeNavigationEntry(const std::string& committed_url,
                                                  cef_transition_type_t transition = TT_EXPLICIT);

}  // namespace cef_sim
