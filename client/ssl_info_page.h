// The page that describes the security of a shown page: its connection and its certificate.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cef/cef_navigation_entry.h"
#include "platform/cef/cef_ssl_info.h"
#include "platform/cef/cef_time.h"
#include "platform/cef/cef_values.h"

namespace client {

// Names of the set certificate-status bits, each followed by "<br/>"; "&nbsp;" for none.
std::string CertStatusText(int cert_status);
// Names of the mixed-content bits; "SSL_CONTENT_NORMAL_CONTENT" for 0.
std::string ContentStatusText(int content_status);
// The connection's protocol version by name; empty for an unknown value.
std::string SslVersionText(int ssl_version);
// "March 5, 2031 07:04:09"; "Unspecified" when the time does not convert.
std::string CertTimeText(const cef_time_t& time);
// The value's bytes in Base64; "&nbsp;" without a value.
std::string BytesAsBase64Text(CefRefPtr<CefBinaryValue> value);
// The certificate as an HTML table. Names from the certificate are escaped.
std::string CertificateInfoHtml(CefRefPtr<CefX509Certificate> certificate, int cert_status);
// The whole page for the entry at `url` with `status`.
std::string SslInfoHtml(const std::string& url, CefRefPtr<CefSSLStatus> status);

}  // namespace client
