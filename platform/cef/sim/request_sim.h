// The simulated engine's requests and responses (for the load pipeline and tests).
#pragma once

#include <cstdint>
#include <string>

#include "platform/cef/cef_request.h"
#include "platform/cef/cef_response.h"

namespace cef_sim {

// A request as the engine hands it to the handlers.
CefRefPtr<CefRequest> MakeRequest(const std::string& url, const std::string& method,
                                  cef_resource_type_t resource_type,
                                  cef_transition_type_t transition_type, uint64_t identifier);
// Freezes a request or response made here (later changes are refused with a WARNING line).
void SetReadOnly(CefRefPtr<CefRequest> request);
void SetReadOnly(CefRefPtr<CefResponse> response);

}  // namespace cef_sim
