/*
 * Builds navigation entries for committed pages. For https pages it adds an SSL status whose
 * certificate comes from a process-wide table keyed by origin, which tests fill through
 * SetSiteCertificate. One mutex guards the table, and GetSSLStatus reads it on every call, so a
 * certificate registered after the entry was made still shows. Certificate, principal and status
 * objects copy their data when made. The file also provides the engine's time conversions, which
 * shift between microsecond base time and Unix seconds by kSecondsFrom1601To1970.
 */
#include "platform/cef/sim/navigation_entry.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/cef/cef_parser.h"
#include "platform/cef/sim/ssl_status_sim.h"

namespace cef_sim {

namespace {

// base time = (Unix seconds + this) * 1000000.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

std::mutex g_mutex;
std::map<std::string, SiteCertificate>& Certificates() {
  // Allocated once and never deleted, so the table outlives other statics at exit.
  static auto* certificates = new std::map<std::string, SiteCertificate>;
  return *certificates;
}

class SimPrincipal : public CefX509CertPrincipal {
 public:
  explicit SimPrincipal(std::string name) : name_(std::move(name)) {}
  CefString GetDisplayName() override { return name_; }

 private:
  const std::string name_;
  IMPLEMENT_REFCOUNTING(SimPrincipal);
};

CefRefPtr<CefBinaryValue> Bytes(const std::string& bytes) {
  return CefBinaryValue::Create(bytes.data(), bytes.size());
}

class SimCertificate : public CefX509Certificate {
 public:
  explicit SimCertificate(SiteCertificate c) : c_(std::move(c)) {}
  CefRefPtr<CefX509CertPrincipal> GetSubject() override {
    // Subject and issuer are null unless the stored certificate marks them present.
    return c_.has_subject ? new SimPrincipal(c_.subject) : nullptr;
  }
  CefRefPtr<CefX509CertPrincipal> GetIssuer() override {
    return c_.has_issuer ? new SimPrincipal(c_.issuer) : nullptr;
  }
  CefRefPtr<CefBinaryValue> GetSerialNumber() override { return Bytes(c_.serial_number); }
  CefBaseTime GetValidStart() override { return {c_.valid_start}; }
  CefBaseTime GetValidExpiry() override { return {c_.valid_expiry}; }
  // Index 0 of each chain is the certificate itself and the rest are its issuers; an empty chain
  // gives null here and an empty issuer list below.
  CefRefPtr<CefBinaryValue> GetDEREncoded() override { return At(c_.der_chain, 0); }
  CefRefPtr<CefBinaryValue> GetPEMEncoded() override { return At(c_.pem_chain, 0); }
  void GetDEREncodedIssuerChain(IssuerChainBinaryList& chain) override {
    Issuers(c_.der_chain, chain);
  }
  void GetPEMEncodedIssuerChain(IssuerChainBinaryList& chain) override {
    Issuers(c_.pem_chain, chain);
  }

 private:
  static CefRefPtr<CefBinaryValue> At(const std::vector<std::string>& list, size_t index) {
    return index < list.size() ? Bytes(list[index]) : nullptr;
  }
  static void Issuers(const std::vector<std::string>& list, IssuerChainBinaryList& chain) {
    chain.clear();
    for (size_t i = 1; i < list.size(); ++i) chain.push_back(Bytes(list[i]));
  }
  const SiteCertificate c_;
  IMPLEMENT_REFCOUNTING(SimCertificate);
};

class SimSSLStatus : public CefSSLStatus {
 public:
  SimSSLStatus(bool secure, std::optional<SiteCertificate> certificate)
      : secure_(secure), certificate_(std::move(certificate)) {}
  bool IsSecureConnection() override { return secure_; }
  int GetCertStatus() override { return certificate_ ? certificate_->cert_status : 0; }
  int GetSSLVersion() override {
    if (!secure_) return 0;
    // A secure connection with no registered certificate reports version 6.
    return certificate_ ? certificate_->ssl_version : 6;
  }
  int GetContentStatus() override { return certificate_ ? certificate_->content_status : 0; }
  CefRefPtr<CefX509Certificate> GetX509Certificate() override {
    return certificate_ ? new SimCertificate(*certificate_) : nullptr;
  }

 private:
  const bool secure_;
  const std::optional<SiteCertificate> certificate_;
  IMPLEMENT_REFCOUNTING(SimSSLStatus);
};

class SimNavigationEntry : public CefNavigationEntry {
 public:
  SimNavigationEntry(std::string url, cef_transition_type_t transition)
      : url_(std::move(url)), transition_(transition) {}
  bool IsValid() override { return true; }
  CefString GetURL() override { return url_; }
  cef_transition_type_t GetTransitionType() override { return transition_; }
  CefRefPtr<CefSSLStatus> GetSSLStatus() override {
    // Pages that did not come over https have no security state.
    const bool secure = url_.rfind("https://", 0) == 0;
    if (!secure) return nullptr;
    std::optional<SiteCertificate> certificate;
    CefURLParts parts;
    // If the URL does not parse, or no certificate is registered for its origin, the status stays
    // secure but has no certificate, and its cert and content statuses are 0.
    if (secure && CefParseURL(url_, parts)) {
      std::string origin = "https://" + parts.host.ToString();
      if (!parts.port.empty()) origin += ":" + parts.port.ToString();
      std::lock_guard<std::mutex> lock(g_mutex);
      auto it = Certificates().find(origin);
      if (it != Certificates().end()) certificate = it->second;
    }
    return new SimSSLStatus(secure, std::move(certificate));
  }

 private:
  const std::string url_;
  const cef_transition_type_t transition_;
  IMPLEMENT_REFCOUNTING(SimNavigationEntry);
};

}  // namespace

CefRefPtr<CefNavigationEntry> MakeNavigationEntry(const std::string& committed_url,
                                                  cef_transition_type_t transition) {
  // An empty URL means nothing committed, so no entry is made.
  if (committed_url.empty()) return nullptr;
  return new SimNavigationEntry(committed_url, transition);
}

void SetSiteCertificate(const std::string& origin, const SiteCertificate& certificate) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // This replaces any certificate already set for the origin.
  Certificates()[origin] = certificate;
}

void ClearSiteCertificates() {
  std::lock_guard<std::mutex> lock(g_mutex);
  Certificates().clear();
}

int64_t BaseTimeOf(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // timegm reads the fields as UTC. For example, the Unix epoch gives (0 + 11644473600) * 1000000.
  return (static_cast<int64_t>(timegm(&tm)) + kSecondsFrom1601To1970) * 1000000;
}

}  // namespace cef_sim

extern "C" int cef_time_from_basetime(const cef_basetime_t from, cef_time_t* to) {
  // Negative base times, which fall before the base epoch, are refused.
  if (!to || from.val < 0) return 0;
  const time_t seconds =
      static_cast<time_t>(from.val / 1000000 - cef_sim::kSecondsFrom1601To1970);
  std::tm tm{};
  if (!gmtime_r(&seconds, &tm)) return 0;
  *to = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_wday, tm.tm_mday,
         tm.tm_hour,        tm.tm_min,     tm.tm_sec,  static_cast<int>(from.val / 1000 % 1000)};
  return 1;
}

extern "C" int cef_time_to_timet(const cef_time_t* cef_time, time_t* time) {
  if (!cef_time || !time) return 0;
  std::tm tm{};
  tm.tm_year = cef_time->year - 1900;
  tm.tm_mon = cef_time->month - 1;
  tm.tm_mday = cef_time->day_of_month;
  tm.tm_hour = cef_time->hour;
  tm.tm_min = cef_time->minute;
  tm.tm_sec = cef_time->second;
  *time = timegm(&tm);
  return 1;
}
