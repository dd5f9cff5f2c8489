// Pages in a renderer process (internal to the simulated engine): each committed page gets a new
// script context for its frame, a minimal document, and runs its inline scripts. Renderer main
// thread only.
#pragma once

#include <string>

#include "platform/cef/cef_app.h"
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
// Fires the onclick (and click listeners) of an element of the frame's page.
void ClickRendererElement(CefRefPtr<SimFrame> frame, const std::string& element_id);

// Ends the script engine when the renderer process ends.
void ShutdownRendererPages();

}  // namespace cef_sim
