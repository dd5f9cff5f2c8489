// The system's own generated pages (network-error page, blocked-process page and the like):
// remembered when the system makes one, never refused by the address checks. Only the 16 most
// recent are remembered, so that memory stays flat however many pages are made; an older one is
// refused like any address. Any thread.
#pragma once

#include <string>

namespace client {

void RememberSystemPage(const std::string& url);
// True for a remembered "data:" address.
bool IsSystemPage(const std::string& url);

}  // namespace client
