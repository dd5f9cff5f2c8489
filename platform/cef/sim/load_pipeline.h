// The simulated engine's page loads (internal to the simulated engine). Every step runs on the UI
// thread except the fetch, which runs on the IO thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cef/cef_handler_types.h"
#include "platform/cef/cef_types.h"

namespace cef_sim {

// Navigates the main frame of an engine browser; `history_index` names the history entry a back or
// forward load goes to (-1: a new entry).
void StartNavigation(int browser_id, const std::string& url, cef_transition_type_t transition,
                     int history_index = -1);
// The renderer (process `renderer_pid`) committed the page of `navigation` and ran its
// `scripts` inline scripts, `failed` of which threw.
void OnRendererPageLoaded(int browser_id, uint64_t navigation, int scripts = 0, int failed = 0,
                          int renderer_pid = 0);
// The browser's renderer ended on its own.
void OnRendererTerminated(int browser_id, cef_termination_status_t status);
// The renderer handled a user click (its page's requests were raised before).
void OnRendererClickHandled(int browser_id);
// Loads in progress in every engine browser, user clicks the renderer still handles included.
size_t PendingLoadCount();

}  // namespace cef_sim
