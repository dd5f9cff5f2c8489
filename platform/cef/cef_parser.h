// The engine's address and text parsing helpers.
#pragma once

#include <cstddef>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_string.h"
#include "platform/cef/cef_values.h"

// The parts of an address, canonical as the engine gives them: scheme and host in lower case,
// the port empty when it is the scheme's default, the path "/" for an empty web path. `scheme`
// has no ":"; `origin` is scheme "://" host [":" port] "/" for schemes with a host, else empty.
struct CefURLParts {
  CefString spec;
  CefString scheme;
  CefString username;
  CefString password;
  CefString host;
  CefString port;
  CefString origin;
  CefString path;
  CefString query;     // without "?"
  CefString fragment;  // without "#"
};

// False when `url` is not an absolute address (or a web address without a host); `parts` is then
// left empty.
bool CefParseURL(const CefString& url, CefURLParts& parts);

// Builds an address from its parts: from `spec` when it is set, else from the other fields.
bool CefCreateURL(const CefURLParts& parts, CefString& url);

CefString CefBase64Encode(const void* data, size_t data_size);
// Null when the text is not valid Base64.
CefRefPtr<CefBinaryValue> CefBase64Decode(const CefString& data);

// Escapes every byte except letters, digits and -_.!~*'() as "%XX"; a space becomes "+" when
// `use_plus` is set.
CefString CefURIEncode(const CefString& text, bool use_plus);
