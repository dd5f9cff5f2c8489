// Certificates of a secure connection, as the certificate callbacks receive them.
#pragma once

#include <vector>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_string.h"

// A certificate's subject or issuer.
class CefX509CertPrincipal : public virtual CefBaseRefCounted {
 public:
  virtual CefString GetDisplayName() = 0;
};

// A certificate. Its other details are declared as the system comes to use them.
class CefX509Certificate : public virtual CefBaseRefCounted {
 public:
  virtual CefRefPtr<CefX509CertPrincipal> GetSubject() = 0;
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
