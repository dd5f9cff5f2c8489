// Which page messages change the lockdown or end the test, and which senders may send them. A page
// can embed frames of other origins (partner widgets, advertisements), and the main frame can move
// on while a page's messages are still on their way: only the top page of the testing service,
// come over https:, or one of the system's own pages, may loosen the lockdown or quit, judged by
// the page that sent the message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace client {

// Who sent a page message: its frame as the browser sees it, and the page that sent it by the
// address the renderer put into the message (PageBridge::CarriesSenderAddress). The frame's own
// address does not count: it may have moved to another page while the message was on its way.
struct PageMessageSender {
  bool main_frame = false;
  // The sending page is on a trusted host of the testing service (IsTrustedHost).
  bool trusted_host = false;
  // The sending page came over https:. Over http: anyone on the student's network can rewrite a
  // page of the service's hosts, and a file: or ftp: page is not the service's at all.
  bool secure = false;
  // The sending page is one of the system's own generated pages (IsSystemPage).
  bool system_page = false;
};

// The longest sender's address taken, as the engine's longest address.
inline constexpr size_t kMaxSenderAddressLength = 2 * 1024 * 1024;

// True when `address` can be a sender's address: not longer than kMaxSenderAddressLength and an
// address with a scheme (a "data:" page included).
bool IsWellFormedSenderAddress(const std::string& address);

// The sender of a message from a frame (`main_frame`) whose page is at `address`.
PageMessageSender SenderAt(bool main_frame, const std::string& address);

// True unless the message only reads (machine details, logs, configuration for a new page) or
// changes nothing the lockdown depends on. `event` is the event name of an "event" message and is
// ignored for the others. Names outside the protocol count as changing: a name added later is
// guarded until it is listed here.
bool ChangesLockdown(std::string_view message, std::string_view event);

// True when the message may be taken from `sender`: every message from the main frame of a trusted
// page come over https: or of a system page, only those that do not change the lockdown from
// anywhere else.
bool AcceptPageMessage(std::string_view message, std::string_view event,
                       const PageMessageSender& sender);

// True when the page at `address` may change the lockdown from the main frame: what a start
// address that cannot is warned of.
bool MayChangeLockdownFromMainFrame(const std::string& address);

}  // namespace client
