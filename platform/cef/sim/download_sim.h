// Downloads and client-certificate requests of a navigation (internal to the simulated engine,
// UI thread). Each returns true when the navigation goes on to commit its page.
#pragma once

#include <functional>
#include <string>

#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/sim/site_map.h"

namespace cef_sim {

// True when the response is a file to save rather than a page to show.
bool IsDownload(const SiteResponse& response);
// Runs the download of `url` through the client's download handler; Alloy-style browsers cancel
// downloads their client leaves to the default handling, Chrome-style ones save them.
void RunDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client, bool chrome_style,
                 const std::string& url, const SiteResponse& response);
// Asks the client for a certificate; `go_on` runs once it was chosen (maybe never).
void SelectClientCertificate(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client,
                             const std::string& url, const SiteResponse& response,
                             std::function<void()> go_on);

}  // namespace cef_sim
