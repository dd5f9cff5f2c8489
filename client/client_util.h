// Small stateless helpers shared by the client handlers, the lockdown pages and the page bridge.
#pragma once

#include <cstdint>
#include <string>

#include "common/data_uri.h"  // GetDataUri, used with these helpers

namespace client {

// The testing service's own registered domain. Only its "www." host and its "cdn-app-*" hosts
// are trusted.
inline constexpr char kServiceDomain[] = "orvelcorvane.com";

// Scheme + "://" + host (+ ":" + port) of an address; for text that does not parse as an address
// with scheme and host, the part before the first "/" or "?" (with its scheme, when it has one).
std::string GetOrigin(const std::string& url);

// "NAME: description" for a network error code, or the code in decimal when it is not known.
std::string NetErrorToString(int error_code);

// The name of a renderer termination status, or an empty string.
std::string TerminationStatusToString(int status);

// True for the service's "www." host and its "cdn-app-<something>." hosts, in any letter case.
bool IsTrustedHost(const std::string& url);

uint32_t CurrentProcessId();
uint32_t CurrentThreadId();

}  // namespace client
