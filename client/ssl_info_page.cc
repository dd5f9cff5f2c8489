/*
 * Renders SSL connection details and the server certificate as an HTML page. SslInfoHtml builds
 * the connection table from the status, then appends CertificateInfoHtml when a certificate is
 * present. The helpers turn status bit masks, version numbers, engine times and binary values into
 * table text. Text taken from the address or the certificate names is HTML-escaped, and several
 * empty cells get "&nbsp;".
 */
#include "client/ssl_info_page.h"

#include <iomanip>
#include <sstream>
#include <vector>

#include "client/html_escape.h"
#include "platform/cef/cef_parser.h"

namespace client {

namespace {

// Pairs a bit position in the certificate status mask with the name shown for it.
struct StatusName {
  int bit;
  const char* name;
};

// Bit positions 3, 9, 12 and 18 have no entry, so those bits are never named.
constexpr StatusName kCertStatusNames[] = {
    {0, "CERT_STATUS_COMMON_NAME_INVALID"},
    {1, "CERT_STATUS_DATE_INVALID"},
    {2, "CERT_STATUS_AUTHORITY_INVALID"},
    {4, "CERT_STATUS_NO_REVOCATION_MECHANISM"},
    {5, "CERT_STATUS_UNABLE_TO_CHECK_REVOCATION"},
    {6, "CERT_STATUS_REVOKED"},
    {7, "CERT_STATUS_INVALID"},
    {8, "CERT_STATUS_WEAK_SIGNATURE_ALGORITHM"},
    {10, "CERT_STATUS_NON_UNIQUE_NAME"},
    {11, "CERT_STATUS_WEAK_KEY"},
    {13, "CERT_STATUS_PINNED_KEY_MISSING"},
    {14, "CERT_STATUS_NAME_CONSTRAINT_VIOLATION"},
    {15, "CERT_STATUS_VALIDITY_TOO_LONG"},
    {16, "CERT_STATUS_IS_EV"},
    {17, "CERT_STATUS_REV_CHECKING_ENABLED"},
    {19, "CERT_STATUS_SHA1_SIGNATURE_PRESENT"},
    {20, "CERT_STATUS_CT_COMPLIANCE_FAILED"},
};

// Indexed directly by the version number: SslVersionText(5) gives SSL_CONNECTION_VERSION_TLS1_2.
constexpr const char* kSslVersionNames[] = {
    "SSL_CONNECTION_VERSION_UNKNOWN", "SSL_CONNECTION_VERSION_SSL2",
    "SSL_CONNECTION_VERSION_SSL3",    "SSL_CONNECTION_VERSION_TLS1",
    "SSL_CONNECTION_VERSION_TLS1_1",  "SSL_CONNECTION_VERSION_TLS1_2",
    "SSL_CONNECTION_VERSION_TLS1_3",  "SSL_CONNECTION_VERSION_QUIC",
};

constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",
                                       "May",     "June",     "July",      "August",
                                       "September", "October", "November", "December"};

std::string BaseTimeText(const CefBaseTime& time) {
  cef_time_t calendar{};
  if (!cef_time_from_basetime(time, &calendar)) return "Invalid";
  return CertTimeText(calendar);
}

std::string PrincipalText(CefRefPtr<CefX509CertPrincipal> principal) {
  // A missing principal yields a non-breaking space, so the table cell is not empty.
  return principal ? EscapeHtml(principal->GetDisplayName().ToString()) : "&nbsp;";
}

}  // namespace

std::string CertStatusText(int cert_status) {
  std::string text;
  for (const StatusName& entry : kCertStatusNames)
    if (cert_status & (1 << entry.bit)) text += std::string(entry.name) + "<br/>";
  return text.empty() ? "&nbsp;" : text;
}

std::string ContentStatusText(int content_status) {
  // Zero is the only value named as normal. Bits 1 and 2 each add a line, so 3 lists both; other
  // bits alone fall through to "&nbsp;".
  if (content_status == 0) return "SSL_CONTENT_NORMAL_CONTENT";
  std::string text;
  if (content_status & 1) text += "SSL_CONTENT_DISPLAYED_INSECURE_CONTENT<br/>";
  if (content_status & 2) text += "SSL_CONTENT_RAN_INSECURE_CONTENT<br/>";
  return text.empty() ? "&nbsp;" : text;
}

std::string SslVersionText(int ssl_version) {
  // Negative versions, and versions of 8 and above, give an empty string instead of indexing past
  // the table.
  if (ssl_version < 0 || ssl_version >= static_cast<int>(std::size(kSslVersionNames))) return "";
  return kSslVersionNames[ssl_version];
}

std::string CertTimeText(const cef_time_t& time) {
  time_t seconds = 0;
  cef_time_to_timet(&time, &seconds);
  // Zero seconds, including a conversion that leaves the initial zero, is shown as unspecified.
  if (seconds == 0) return "Unspecified";
  const char* month =
      time.month >= 1 && time.month <= 12 ? kMonthNames[time.month - 1] : "Invalid";
  std::ostringstream text;
  // setw applies only to the next field, so it is repeated. For example, month 3, day 7, hour 9,
  // minute 5, second 0 gives "March 7, <year> 09:05:00".
  text << month << " " << time.day_of_month << ", " << time.year << " " << std::setw(2)
       << std::setfill('0') << time.hour << ":" << std::setw(2) << std::setfill('0')
       << time.minute << ":" << std::setw(2) << std::setfill('0') << time.second;
  return text.str();
}

std::string BytesAsBase64Text(CefRefPtr<CefBinaryValue> value) {
  if (!value) return "&nbsp;";
  const size_t size = value->GetSize();
  // A null value gives "&nbsp;", but an empty one gives an empty string, so the two render
  // differently.
  if (size == 0) return "";
  std::vector<char> bytes(size);
  value->GetData(bytes.data(), size, 0);
  return CefBase64Encode(bytes.data(), size).ToString();
}

std::string CertificateInfoHtml(CefRefPtr<CefX509Certificate> certificate, int cert_status) {
  std::ostringstream html;
  html << "<h3>X.509 Certificate Information:</h3><table border=1><tr><th>Field</th><th>Value"
          "</th></tr>";
  if (cert_status != 0)
    html << "<tr><td>Status</td><td>" << CertStatusText(cert_status) << "</td></tr>";
  html << "<tr><td>Subject</td><td>" << PrincipalText(certificate->GetSubject())
       << "</td></tr><tr><td>Issuer</td><td>" << PrincipalText(certificate->GetIssuer())
       << "</td></tr><tr><td>Serial #*</td><td>"
       << BytesAsBase64Text(certificate->GetSerialNumber()) << "</td></tr>";
  html << "<tr><td>Valid Start</td><td>" << BaseTimeText(certificate->GetValidStart())
       << "</td></tr><tr><td>Valid Expiry</td><td>"
       << BaseTimeText(certificate->GetValidExpiry()) << "</td></tr>";

  // The certificate's own encoding comes first and the issuer chain follows, so row 0 is the
  // certificate itself and later rows walk up the chain.
  CefX509Certificate::IssuerChainBinaryList der{certificate->GetDEREncoded()};
  CefX509Certificate::IssuerChainBinaryList pem{certificate->GetPEMEncoded()};
  CefX509Certificate::IssuerChainBinaryList der_issuers, pem_issuers;
  certificate->GetDEREncodedIssuerChain(der_issuers);
  certificate->GetPEMEncodedIssuerChain(pem_issuers);
  der.insert(der.end(), der_issuers.begin(), der_issuers.end());
  pem.insert(pem.end(), pem_issuers.begin(), pem_issuers.end());
  // Rows appear only for indexes present in both lists; if one list is shorter, the extra entries
  // of the other are not shown.
  for (size_t i = 0; i < der.size() && i < pem.size(); ++i) {
    html << "<tr><td>DER Encoded*</td><td style=\"max-width:800px;overflow:scroll;\">"
         << BytesAsBase64Text(der[i])
         << "</td></tr><tr><td>PEM Encoded*</td><td style=\"max-width:800px;overflow:scroll;\">"
         << BytesAsBase64Text(pem[i]) << "</td></tr>";
  }
  html << "</table> * Displayed value is base64 encoded.";
  return html.str();
}

std::string SslInfoHtml(const std::string& url, CefRefPtr<CefSSLStatus> status) {
  std::ostringstream html;
  html << "<html><head><title>SSL Information</title></head><body bgcolor=\"white\"><h3>SSL "
          "Connection</h3>"
       << "<table border=1><tr><th>Field</th><th>Value</th></tr>";
  CefURLParts parts;
  // An address the parser rejects leaves out the server row.
  if (CefParseURL(url, parts)) {
    html << "<tr><td>Server</td><td>" << EscapeHtml(parts.host.ToString());
    if (!parts.port.empty()) html << ":" << EscapeHtml(parts.port.ToString());
    html << "</td></tr>";
  }
  html << "<tr><td>SSL Version</td><td>" << SslVersionText(status->GetSSLVersion())
       << "</td></tr>";
  html << "<tr><td>Content Status</td><td>" << ContentStatusText(status->GetContentStatus())
       << "</td></tr>";
  html << "</table>";
  // The certificate table is added only when the status carries a certificate; inside it, the
  // status row appears only for a nonzero mask.
  if (CefRefPtr<CefX509Certificate> certificate = status->GetX509Certificate())
    html << CertificateInfoHtml(certificate, status->GetCertStatus());
  html << "</body></html>";
  return html.str();
}

}  // namespace client
