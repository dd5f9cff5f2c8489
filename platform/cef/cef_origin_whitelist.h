// The engine's cross-origin whitelist: lets pages of a source origin reach other origins.
#pragma once

#include "platform/cef/cef_string.h"

// Adds an entry; false when the source origin is not a valid address, the protocol is empty, or
// the same entry exists already.
bool CefAddCrossOriginWhitelistEntry(const CefString& source_origin,
                                     const CefString& target_protocol,
                                     const CefString& target_domain, bool allow_target_subdomains);
// Removes an entry; false when there was none.
bool CefRemoveCrossOriginWhitelistEntry(const CefString& source_origin,
                                        const CefString& target_protocol,
                                        const CefString& target_domain,
                                        bool allow_target_subdomains);
bool CefClearCrossOriginWhitelist();
