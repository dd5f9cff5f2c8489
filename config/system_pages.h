// The system's own generated pages (network-error page, blocked-process page and the like):
// remembered when the system makes one, never refused by the address checks. Any thread.
#pragma once

#include <string>

namespace client {

void RememberSystemPage(const std::string& url);
// True for a remembered "data:" address.
bool IsSystemPage(const std::string& url);

}  // namespace client
