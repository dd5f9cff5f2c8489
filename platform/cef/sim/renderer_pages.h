// Pages in a renderer process (internal to the simulated engine): each committed page gets a new
// script context for its frame, a minimal document, and runs its inline scripts. Renderer main
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cef/cef_app.h"
#include "platform/cef/sim/page_requests.h"
#include "platform/cef/sim/sim_browser.h"

namespace cef_sim {

// What running a committed page's inline scripts gave.
struct PageScriptsRun {
  int run = 0;     // inline scripts run
  int failed = 0;  // of which threw
};

// Replaces the frame's page: the old context is released (OnContextReleased), a new one is
// created (OnContextCreated, inside the context), then the page's inline scripts run in order.
PageScriptsRun CommitRendererPage(CefRefPtr<CefRenderProcessHandler> handler, CefRefPtr<SimBrowser> browser,
                        CefRefPtr<SimFrame> frame, const std::string& url,
                        const std::string& html);
// Releases the frame's page, if it has one (OnContextReleased).
void ReleaseRendererPage(CefRefPtr<CefRenderProcessHandler> handler,
                         CefRefPtr<SimBrowser> browser, CefRefPtr<SimFrame> frame);
// A user's click on an element of the frame's page, with the engine's event flags (modifier keys,
// mouse button): its onclick and click listeners, then, for a link they did not prevent, the
// link's activation.
void ClickRendererElement(CefRefPtr<SimFrame> frame, const std::string& element_id,
                          uint32_t event_flags = 0);

// Takes what the frame's page asked of the browser since the last call, in order.
std::vector<PageRequest> TakePageRequests(CefRefPtr<SimFrame> frame);

// Ends the script engine when the renderer process ends.
void ShutdownRendererPages();

}  // namespace cef_sim
