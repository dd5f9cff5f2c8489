// Certificates of the simulated network: what the navigation entry of a page that came over
// https reports. Pages of an origin without a certificate set here still count as secure, with
// TLS 1.3 and no certificate; other pages have no security state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cef_sim {

struct SiteCertificate {
  bool has_subject = true;
  std::string subject;  // display name
  bool has_issuer = true;
  std::string issuer;
  std::string serial_number;  // bytes
  int64_t valid_start = 0;    // microseconds since 1601-01-01 UTC
  int64_t valid_expiry = 0;
  // Encodings of the certificate, then of its issuers, nearest first.
  std::vector<std::string> der_chain;
  std::vector<std::string> pem_chain;
  int cert_status = 0;     // cef_cert_status_t bits
  int ssl_version = 6;     // TLS 1.3
  int content_status = 0;  // cef_ssl_content_status_t bits
};

// `origin` is "https://host" or "https://host:port".
void SetSiteCertificate(const std::string& origin, const SiteCertificate& certificate);
void ClearSiteCertificates();
// The base time of a UTC calendar time.
int64_t BaseTimeOf(int year, int month, int day, int hour, int minute, int second);

}  // namespace cef_sim
