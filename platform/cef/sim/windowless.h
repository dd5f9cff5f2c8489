// The simulated engine's side of windowless browsers (internal): state by browser, and what the
// host's windowless operations do.
#pragma once

#include <vector>

#include "platform/cef/cef_browser_host.h"
#include "platform/cef/sim/windowless_sim.h"

namespace cef_sim {

// A browser created windowless: the engine asks its render handler for the view and paints the
// first frame (posted to the UI thread).
void StartWindowless(int browser_id, const CefWindowInfo& info);
// The browser closed: its record stays, nothing more is painted.
void StopWindowless(int browser_id);
bool IsWindowless(int browser_id);
void ForgetWindowless();

// The host's operations on a windowless browser (UI thread).
void WindowlessInvalidate(int browser_id, cef_paint_element_type_t type);
void WindowlessResized(int browser_id);
void WindowlessScreenInfoChanged(int browser_id);
void WindowlessHidden(int browser_id, bool hidden);
void WindowlessMouse(int browser_id, const MouseInput& input);
void WindowlessKey(int browser_id, const CefKeyEvent& event);
void WindowlessTouch(int browser_id, const CefTouchEvent& event);
void WindowlessCaptureLost(int browser_id);
void WindowlessDragTarget(int browser_id, const DragTargetCall& call);
void WindowlessDragSourceEnded(int browser_id, const DragSourceEnd& end);
void WindowlessSystemDragEnded(int browser_id);
void WindowlessIme(int browser_id, const ImeCall& call);

}  // namespace cef_sim
