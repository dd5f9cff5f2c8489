// The engine wrapper's resource manager: answers resource requests from the providers added to
// it, on the IO thread. Without providers it answers nothing and every request goes to the
// network.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_request.h"
#include "platform/cef/cef_resource_handler.h"

class CefResourceManager : public virtual CefBaseRefCounted {
 public:
  CefResourceManager() = default;
  CefResourceManager(const CefResourceManager&) = delete;
  CefResourceManager& operator=(const CefResourceManager&) = delete;

  // IO thread: the handler that serves `request`, or null.
  CefRefPtr<CefResourceHandler> GetResourceHandler(CefRefPtr<CefBrowser> browser,
                                                   CefRefPtr<CefFrame> frame,
                                                   CefRefPtr<CefRequest> request);

 private:
  IMPLEMENT_REFCOUNTING(CefResourceManager);
};
