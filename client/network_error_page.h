// The system's own page for a failed load: tells the student to raise a hand and offers one
// button that quits. Built from resources/network_error_page.html.
#pragma once

#include <cstddef>
#include <string>

#include "client/html_escape.h"
#include "platform/cef/cef_browser.h"

extern const char NetworkErrorPage[];       // followed by a terminating zero
extern const size_t NetworkErrorPage_size;  // in bytes, without the zero

namespace client {

// The page with "{{errorText}}" replaced by `error_text`, then "{{url}}" by `url`, both
// HTML-escaped: a failed address carrying markup is shown as text and never runs.
std::string BuildNetworkErrorPage(const std::string& url, const std::string& error_text);

// Loads the page into the frame as a data address. A null frame is ignored.
void ShowNetworkErrorPage(CefRefPtr<CefFrame> frame, const std::string& url,
                          const std::string& error_text);

}  // namespace client
