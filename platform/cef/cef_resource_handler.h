// Objects through which a handler serves or filters a resource itself. Their operations are
// declared as the system comes to use them.
#pragma once

#include "platform/cef/cef_base.h"

// Serves a resource in place of the network.
class CefResourceHandler : public virtual CefBaseRefCounted {};
// Rewrites a response body while it arrives.
class CefResponseFilter : public virtual CefBaseRefCounted {};
// Decides which cookies a request may send and a response may set.
class CefCookieAccessFilter : public virtual CefBaseRefCounted {};
