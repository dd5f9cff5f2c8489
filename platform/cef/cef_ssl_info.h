// Certificates of a secure connection, as the certificate callbacks and the navigation entries
// give them.
#pragma once

#include <vector>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_string.h"
#include "platform/cef/cef_time.h"
#include "platform/cef/cef_values.h"

// The subject or issuer of a certificate.
class CefX509CertPrincipal : public virtual CefBaseRefCounted {
 public:
  virtual CefString GetDisplayName() = 0;
};

// A certificate.
class CefX509Certificate : public virtual CefBaseRefCounted {
 public:
  using IssuerChainBinaryList = std::vector<CefRefPtr<CefBinaryValue>>;

  // Null when the certificate has none.
  virtual CefRefPtr<CefX509CertPrincipal> GetSubject() = 0;
  virtual CefRefPtr<CefX509CertPrincipal> GetIssuer() = 0;
  virtual CefRefPtr<CefBinaryValue> GetSerialNumber() = 0;
  virtual CefBaseTime GetValidStart() = 0;
  virtual CefBaseTime GetValidExpiry() = 0;
  virtual CefRefPtr<CefBinaryValue> GetDEREncoded() = 0;
  virtual CefRefPtr<CefBinaryValue> GetPEMEncoded() = 0;
  // The issuers' encodings, nearest issuer first.
  virtual void GetDEREncodedIssuerChain(IssuerChainBinaryList& chain) = 0;
  virtual void GetPEMEncodedIssuerChain(IssuerChainBinaryList& chain) = 0;
};

// The state of a connection's certificate. Its details are declared as the system comes to use
// them.
class CefSSLInfo : public virtual CefBaseRefCounted {
 public:
  virtual CefRefPtr<CefX509Certificate> GetX509Certificate() = 0;
};

using CefX509CertificateList = std::vector<CefRefPtr<CefX509Certificate>>;

// Chooses the client certificate for a connection (null: none).
class CefSelectClientCertificateCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Select(CefRefPtr<CefX509Certificate> cert) = 0;
};
