// A network request as the handler callbacks see it: address, method, headers and kind. Requests
// the engine hands out during a callback may be changed there; read-only ones refuse changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_handler_types.h"
#include "platform/cef/cef_string.h"

class CefPostData;

class CefRequest : public virtual CefBaseRefCounted {
 public:
  using HeaderMap = std::multimap<CefString, CefString>;

  static CefRefPtr<CefRequest> Create();

  virtual bool IsReadOnly() = 0;
  virtual CefString GetURL() = 0;
  virtual void SetURL(const CefString& url) = 0;
  virtual CefString GetMethod() = 0;
  virtual void SetMethod(const CefString& method) = 0;
  virtual void GetHeaderMap(HeaderMap& header_map) = 0;
  virtual void SetHeaderMap(const HeaderMap& header_map) = 0;
  // The first value of a header (names compared without case), or empty.
  virtual CefString GetHeaderByName(const CefString& name) = 0;
  // Sets a header; an existing one is replaced only when `overwrite` is set.
  virtual void SetHeaderByName(const CefString& name, const CefString& value, bool overwrite) = 0;
  virtual cef_resource_type_t GetResourceType() = 0;
  virtual cef_transition_type_t GetTransitionType() = 0;
  // The engine's number for the request; 0 for requests made with Create.
  virtual uint64_t GetIdentifier() = 0;
  // The request's body, or null.
  virtual CefRefPtr<CefPostData> GetPostData() = 0;
  virtual void SetPostData(CefRefPtr<CefPostData> post_data) = 0;
};

// One part of a request's body.
class CefPostDataElement : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefPostDataElement> Create();

  virtual bool IsReadOnly() = 0;
  // The element becomes `size` bytes copied from `bytes`.
  virtual void SetToBytes(size_t size, const void* bytes) = 0;
  virtual size_t GetBytesCount() = 0;
  // Copies up to `size` bytes into `bytes`; returns the number copied.
  virtual size_t GetBytes(size_t size, void* bytes) = 0;
};

// A request's body: its elements in order.
class CefPostData : public virtual CefBaseRefCounted {
 public:
  using ElementVector = std::vector<CefRefPtr<CefPostDataElement>>;

  static CefRefPtr<CefPostData> Create();

  virtual bool IsReadOnly() = 0;
  virtual size_t GetElementCount() = 0;
  virtual void GetElements(ElementVector& elements) = 0;
  // False when the data is read-only.
  virtual bool AddElement(CefRefPtr<CefPostDataElement> element) = 0;
};
