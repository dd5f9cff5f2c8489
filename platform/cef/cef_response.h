// A response to a network request: status, MIME type, headers and the network error, if any.
#pragma once

#include <map>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_string.h"
#include "platform/cef/cef_types.h"

class CefResponse : public virtual CefBaseRefCounted {
 public:
  using HeaderMap = std::multimap<CefString, CefString>;

  static CefRefPtr<CefResponse> Create();

  virtual bool IsReadOnly() = 0;
  // The network error is a cef_errorcode_t and is kept apart from the numeric status code that
  // GetStatus returns.
  virtual cef_errorcode_t GetError() = 0;
  virtual void SetError(cef_errorcode_t error) = 0;
  virtual int GetStatus() = 0;
  virtual void SetStatus(int status) = 0;
  virtual CefString GetStatusText() = 0;
  virtual void SetStatusText(const CefString& status_text) = 0;
  virtual CefString GetMimeType() = 0;
  virtual void SetMimeType(const CefString& mime_type) = 0;
  virtual CefString GetHeaderByName(const CefString& name) = 0;
  // Has the same signature as CefRequest::SetHeaderByName, where `overwrite` decides whether an
  // existing header is replaced.
  virtual void SetHeaderByName(const CefString& name, const CefString& value, bool overwrite) = 0;
  // Fills a std::multimap, so a header name that appears more than once keeps one entry per value,
  // while GetHeaderByName returns a single value.
  virtual void GetHeaderMap(HeaderMap& header_map) = 0;
  virtual CefString GetURL() = 0;
};
