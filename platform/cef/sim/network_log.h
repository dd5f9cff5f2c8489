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

// A site's request for a client certificate and the client's answer.
struct ClientCertificateRequest {
  std::string url;
  bool answered;
  std::string selected;  // the subject display name, empty for none
};

// A download the engine began: where it was to go and how it ended. Files are written into the
// download folder (or the path the client chose) only when a download completes.
struct DownloadRecord {
  std::string url;
  std::string suggested_name;
  std::string full_path;
  bool complete;
  bool canceled;
};

// Any thread. ClearSentRequests forgets every record of this file.
void RecordClientCertificateRequest(ClientCertificateRequest request);
std::vector<ClientCertificateRequest> ClientCertificateRequests();
void RecordDownload(DownloadRecord download);
std::vector<DownloadRecord> Downloads();
// The simulated download folder (the engine's default download path); empty: downloads that
// would use it are cancelled.
void SetDownloadFolder(const std::string& folder);
std::string DownloadFolder();
void RecordSentRequest(SentRequest request);
std::vector<SentRequest> SentRequests();
void RecordExternalProtocol(ExternalProtocolRequest request);
std::vector<ExternalProtocolRequest> ExternalProtocolRequests();
void RecordAuthChallenge(AuthChallenge challenge);
std::vector<AuthChallenge> AuthChallenges();
void ClearSentRequests();

}  // namespace cef_sim
