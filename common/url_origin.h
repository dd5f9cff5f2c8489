// The origin of an address, and the testing service's own hosts: what decides whether a page may
// speak for the testing application.
#pragma once

#include <string>

namespace client {

// The testing service's own registered domain. Only its "www." host and its "cdn-app-*" hosts
// are trusted.
inline constexpr char kServiceDomain[] = "orvelcorvane.com";

// Scheme + "://" + host (+ ":" + port) of an address; for text that does not parse as an address
// with scheme and host, the part before the first "/" or "?" (with its scheme, when it has one).
std::string GetOrigin(const std::string& url);

// True for the service's "www." host and its "cdn-app-<something>." hosts, in any letter case.
bool IsTrustedHost(const std::string& url);

}  // namespace client
