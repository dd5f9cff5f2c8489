#include "platform/cef/sim/network_log.h"

#include <mutex>

namespace cef_sim {

namespace {

std::mutex g_mutex;
std::vector<SentRequest>& Log() {
  static std::vector<SentRequest> log;
  return log;
}

std::vector<ExternalProtocolRequest>& Protocols() {
  static std::vector<ExternalProtocolRequest> log;
  return log;
}

std::vector<AuthChallenge>& Challenges() {
  static std::vector<AuthChallenge> log;
  return log;
}

}  // namespace

void RecordExternalProtocol(ExternalProtocolRequest request) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Protocols().push_back(std::move(request));
}

std::vector<ExternalProtocolRequest> ExternalProtocolRequests() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return Protocols();
}

void RecordAuthChallenge(AuthChallenge challenge) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Challenges().push_back(std::move(challenge));
}

std::vector<AuthChallenge> AuthChallenges() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return Challenges();
}

void RecordSentRequest(SentRequest request) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Log().push_back(std::move(request));
}

std::vector<SentRequest> SentRequests() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return Log();
}

void ClearSentRequests() {
  std::lock_guard<std::mutex> lock(g_mutex);
  Log().clear();
  Protocols().clear();
  Challenges().clear();
}

}  // namespace cef_sim
