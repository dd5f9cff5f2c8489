// An entry of a browser's navigation history and the security state of its connection.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_handler_types.h"
#include "platform/cef/cef_ssl_info.h"
#include "platform/cef/cef_string.h"

class CefSSLStatus : public virtual CefBaseRefCounted {
 public:
  // True when the page came over a secure (certificate-checked) connection.
  virtual bool IsSecureConnection() = 0;
  // cef_cert_status_t bits, cef_ssl_version_t, cef_ssl_content_status_t bits.
  virtual int GetCertStatus() = 0;
  virtual int GetSSLVersion() = 0;
  virtual int GetContentStatus() = 0;
  virtual CefRefPtr<CefX509Certificate> GetX509Certificate() = 0;
};

class CefNavigationEntry : public virtual CefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual CefString GetURL() = 0;
  // The transition of the entry's last load: TT_FORWARD_BACK_FLAG when it was reached by back or
  // forward.
  virtual cef_transition_type_t GetTransitionType() = 0;
  // Null when the entry has no security state.
  virtual CefRefPtr<CefSSLStatus> GetSSLStatus() = 0;
};
