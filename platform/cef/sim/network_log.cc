/*
 * Keeps five process-wide, append-only logs and the download folder, all guarded by one mutex, so
 * any thread may record or read. Each Record call appends under the lock. Each reader returns a
 * copy, which the caller may keep while other threads go on recording. ClearSentRequests empties
 * all five logs at once and leaves the download folder unchanged.
 */
#include "platform/cef/sim/network_log.h"

#include <mutex>

namespace cef_sim {

namespace {

std::mutex g_mutex;
// Each log is a function-local static built on first use; every access in this file happens under
// g_mutex.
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

std::vector<ClientCertificateRequest>& CertificateRequests() {
  static std::vector<ClientCertificateRequest> log;
  return log;
}

std::vector<DownloadRecord>& DownloadLog() {
  static std::vector<DownloadRecord> log;
  return log;
}

std::string& Folder() {
  // Stays empty until SetDownloadFolder is called.
  static std::string folder;
  return folder;
}

}  // namespace

void RecordClientCertificateRequest(ClientCertificateRequest request) {
  std::lock_guard<std::mutex> lock(g_mutex);
  CertificateRequests().push_back(std::move(request));
}

std::vector<ClientCertificateRequest> ClientCertificateRequests() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return CertificateRequests();
}

void RecordDownload(DownloadRecord download) {
  std::lock_guard<std::mutex> lock(g_mutex);
  DownloadLog().push_back(std::move(download));
}

std::vector<DownloadRecord> Downloads() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return DownloadLog();
}

void SetDownloadFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Folder() = folder;
}

std::string DownloadFolder() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return Folder();
}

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
  CertificateRequests().clear();
  DownloadLog().clear();
}

}  // namespace cef_sim
