// One resource request through the client's IO-thread handlers and the simulated network (internal
// to the simulated engine): GetResourceRequestHandler, OnBeforeResourceLoad with a callback
// (RV_CANCEL ends the request with ERR_ABORTED before it leaves; RV_CONTINUE_ASYNC holds it until
// the client's Continue or Cancel, from any thread; a callback released unanswered cancels),
// GetResourceHandler (a resource handler it returns serves the request: nothing leaves), the
// request recorded with its final headers, the site map's answer, OnResourceRedirect for a
// redirect, OnResourceResponse and OnResourceLoadComplete. A sub-resource follows its redirects
// here, each new address asked again; a navigation's redirect goes back to its caller, which asks
// OnBeforeBrowse first.
#pragma once

#include <functional>
#include <string>

#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_handler_types.h"
#include "platform/cef/sim/site_map.h"

namespace cef_sim {

struct ResourceResult {
  // ERR_NONE: `response` arrived (it may itself carry a network error).
  cef_errorcode_t error = ERR_NONE;
  SiteResponse response;
  // A navigation: the resolved address the site redirected to, not yet followed.
  std::string redirect;
};

// IO thread. `done` gets the result on the IO thread, once: before LoadResource returns when the
// client answers at once, later when it answers through the callback.
void LoadResource(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                  CefRefPtr<CefClient> client, const std::string& url,
                  cef_resource_type_t resource_type, cef_transition_type_t transition,
                  bool is_navigation, std::function<void(ResourceResult)> done);

// The address `href` resolved against `base`.
std::string ResolveAddress(const std::string& base, const std::string& href);

}  // namespace cef_sim
