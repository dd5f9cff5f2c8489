// Events the simulated engine raises in a browser it created, as a page or the user would cause
// them. Each asks the browser's client on the UI thread, at the time of the event, and runs the
// engine until the answer is there (at most 10 seconds); callable from the test's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/cef/cef_handler_types.h"

namespace cef_sim {

// The page asks for media devices. The bits the client's permission handler granted; 0 when it
// did not handle the request (the engine denies it) or cancelled it. Nothing when the browser is
// unknown or no answer came.
std::optional<uint32_t> RequestMediaAccess(int browser_id, const std::string& requesting_origin,
                                           uint32_t requested_permissions);
// A permission prompt would be shown. The client's answer; nothing when the client did not handle
// it (the engine would show its own prompt) or did not answer.
std::optional<cef_permission_request_result_t> ShowPermissionPrompt(
    int browser_id, uint64_t prompt_id, const std::string& requesting_origin,
    uint32_t requested_permissions);
// The browser is about to get focus: OnSetFocus, then OnGotFocus unless refused. True when the
// browser took focus.
bool FocusBrowser(int browser_id, cef_focus_source_t source);
// A key reaches the browser: OnPreKeyEvent, then (not consumed) OnKeyEvent. True when consumed.
bool PressKey(int browser_id, const CefKeyEvent& event);
// Something is dragged onto the browser: a link (`link_url`) or a page fragment. True when the
// client refused the drop.
bool DragEnter(int browser_id, bool is_fragment, const std::string& link_url,
               cef_drag_operations_mask_t allowed_operations);

}  // namespace cef_sim
