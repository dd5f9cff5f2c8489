/*
 * Decides whether to take each page message. ChangesLockdown treats every message or event name
 * missing from the two open lists as changing the lockdown. AcceptPageMessage lets such a message
 * through only from a main frame that is either a trusted host over https or a system page.
 * SenderAt builds the sender's flags from the address the message carries, using a separate check
 * for each flag.
 */
#include "bridge/page_message_trust.h"

#include <algorithm>
#include <iterator>

#include "common/page_bridge.h"
#include "common/url_origin.h"
#include "config/system_pages.h"
#include "platform/cef/cef_parser.h"

namespace client {

namespace {

// Messages every frame may send.
constexpr std::string_view kOpenMessages[] = {
    PageBridge::kMessageSendPlatformInfo,
    PageBridge::kMessageGetConfiguration,
    PageBridge::kMessageFocusedNodeChanged,
    PageBridge::kMessageTestSendProcessMessage,
    PageBridge::kMessageTestSendSMRProcessMessage,
};

// Events every frame may send. "readiness_fail" is not one: it can start the updater.
constexpr std::string_view kOpenEvents[] = {
    PageBridge::kEventReadinessPass,
    PageBridge::kEventClearCache,
    PageBridge::kEventSendLogs,
    PageBridge::kEventDoSendLogs,
};

// The engine gives the scheme in lower case.
bool IsHttpsAddress(const std::string& address) {
  CefURLParts parts;
  // Only the exact scheme "https" passes; http:, file: and an address that does not parse all give
  // false.
  return CefParseURL(address, parts) && CefString(parts.scheme).ToString() == "https";
}

bool MayChangeLockdown(const PageMessageSender& sender) {
  // The main frame is required in both branches, so a system page in a child frame still cannot
  // change the lockdown. A trusted host over http: in the main frame also gives false.
  return sender.main_frame && ((sender.trusted_host && sender.secure) || sender.system_page);
}

template <size_t N>
bool Contains(const std::string_view (&names)[N], std::string_view name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

bool ChangesLockdown(std::string_view message, std::string_view event) {
  // For an event message only the event name counts, so "readiness_fail" is not open and changes
  // the lockdown.
  if (message == PageBridge::kMessageEvent) return !Contains(kOpenEvents, event);
  return !Contains(kOpenMessages, message);
}

bool IsWellFormedSenderAddress(const std::string& address) {
  // Length is checked before parsing, so an oversized address is never parsed. An empty address is
  // refused.
  if (address.empty() || address.size() > kMaxSenderAddressLength) return false;
  CefURLParts parts;
  // "data:text/html,x" passes because it has a scheme, while text that does not parse as an
  // address fails.
  return CefParseURL(address, parts) && !CefString(parts.scheme).ToString().empty();
}

PageMessageSender SenderAt(bool main_frame, const std::string& address) {
  PageMessageSender sender;
  sender.main_frame = main_frame;
  sender.trusted_host = IsTrustedHost(address);
  sender.secure = IsHttpsAddress(address);
  sender.system_page = IsSystemPage(address);
  return sender;
}

bool AcceptPageMessage(std::string_view message, std::string_view event,
                       const PageMessageSender& sender) {
  return !ChangesLockdown(message, event) || MayChangeLockdown(sender);
}

bool MayChangeLockdownFromMainFrame(const std::string& address) {
  return MayChangeLockdown(SenderAt(true, address));
}

}  // namespace client
