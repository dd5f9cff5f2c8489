// Small stateless helpers shared by the client handlers, the lockdown pages and the page bridge.
#pragma once

#include <cstdint>
#include <string>

#include "common/data_uri.h"    // GetDataUri, used with these helpers
#include "common/url_origin.h"  // GetOrigin, IsTrustedHost, likewise

namespace client {

// "NAME: description" for a network error code, or the code in decimal when it is not known.
std::string NetErrorToString(int error_code);

// The name of a renderer termination status, or an empty string.
std::string TerminationStatusToString(int status);

uint32_t CurrentProcessId();
uint32_t CurrentThreadId();

}  // namespace client
