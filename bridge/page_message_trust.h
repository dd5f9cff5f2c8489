// Which page messages change the lockdown or end the test, and which frames may send them. A page
// can embed frames of other origins (partner widgets, advertisements): only the top page of the
// testing service, or one of the system's own pages, may loosen the lockdown or quit.
#pragma once

#include <string_view>

namespace client {

// The frame a page message came from, as the browser sees it.
struct PageMessageSender {
  bool main_frame = false;
  // The frame shows an address on a trusted host of the testing service (IsTrustedHost).
  bool trusted_host = false;
  // The frame shows one of the system's own generated pages (IsSystemPage).
  bool system_page = false;
};

// True unless the message only reads (machine details, logs, configuration for a new page) or
// changes nothing the lockdown depends on. `event` is the event name of an "event" message and is
// ignored for the others. Names outside the protocol count as changing: a name added later is
// guarded until it is listed here.
bool ChangesLockdown(std::string_view message, std::string_view event);

// True when the message may be taken from `sender`: every message from the main frame of a trusted
// page or a system page, only those that do not change the lockdown from anywhere else.
bool AcceptPageMessage(std::string_view message, std::string_view event,
                       const PageMessageSender& sender);

}  // namespace client
