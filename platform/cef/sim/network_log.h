// The requests that left the simulated engine for the network, with their final headers, in the
// order they left (requests a client cancelled never appear here); addresses of other schemes
// offered to the system; authentication challenges met.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/cef/cef_handler_types.h"

namespace cef_sim {

struct SentRequest {
  std::string url;  // without its fragment
  cef_resource_type_t resource_type;
  std::multimap<std::string, std::string> headers;
};

// An address of a scheme the engine does not load, and whether it was handed to the system.
struct ExternalProtocolRequest {
  std::string url;
  bool launched;
};

// An authentication challenge the engine met, and the credentials the client gave (if any).
struct AuthChallenge {
  std::string url;
  std::string realm;
  bool answered;
  std::string username;
};

// Any thread. ClearSentRequests forgets every record of this file.
void RecordSentRequest(SentRequest request);
std::vector<SentRequest> SentRequests();
void RecordExternalProtocol(ExternalProtocolRequest request);
std::vector<ExternalProtocolRequest> ExternalProtocolRequests();
void RecordAuthChallenge(AuthChallenge challenge);
std::vector<AuthChallenge> AuthChallenges();
void ClearSentRequests();

}  // namespace cef_sim
