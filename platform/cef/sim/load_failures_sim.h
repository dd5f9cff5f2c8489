// Failures tests raise in engine browsers beyond what the site map answers: a renderer that ends
// while a page is shown, and a sub-frame whose load fails. Callable from the test's thread; each
// runs on the UI thread and waits for it (bounded).
#pragma once

#include <string>

#include "platform/cef/cef_types.h"
#include "platform/cef/sim/sim_browser.h"

namespace cef_sim {

// The browser's renderer ends with `status`: OnRenderProcessTerminated through the client's
// request handler. Only for browsers without a renderer child (renderers not started); false
// otherwise or when the browser is unknown.
bool TerminateRenderer(int browser_id, cef_termination_status_t status);

// A sub-frame of the main frame fails to load `url` with `error`: OnLoadError with that frame.
// The frame, whose loads the test can read back; null when the browser is unknown.
CefRefPtr<SimFrame> FailSubFrameLoad(int browser_id, const std::string& url,
                                     cef_errorcode_t error);

}  // namespace cef_sim
