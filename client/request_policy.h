// The address checks every client applies to what its browsers load: the Authorization header for
// addresses of the header list, the network-error address that replaces a refused one, and the
// system's own generated pages, which the address lists never refuse.
#pragma once

#include <string>

#include "config/orvel_configuration.h"  // the header credentials
#include "config/system_pages.h"  // RememberSystemPage, IsSystemPage
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_request.h"

namespace client {

// Why a refused address is replaced by the network-error address.
inline constexpr char kClientBadUrlReason[] = "client_bad_url";
using ::kAuthorizedHeaderCredentialsKey;
using ::kDefaultAuthorizedHeaderCredentials;

// Adds "Authorization: Basic <credentials>" unless the request already has an Authorization header
// (names compared without regard to case); true when it was added.
bool AddAuthorizationHeader(CefRefPtr<CefRequest> request);

// Loads the network-error address for a refused address into `frame`. Nothing is loaded when the
// configuration has no base address, or when the network-error address is refused itself (it would
// be refused again on every attempt).
void LoadNetworkErrorAddress(CefRefPtr<CefFrame> frame);

// Address check with the system's own pages admitted.
bool IsAddressAllowed(const std::string& url);

}  // namespace client
