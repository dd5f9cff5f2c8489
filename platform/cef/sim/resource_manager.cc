// The wrapper's resource manager. No provider can be added here, so it serves nothing.
#include "platform/cef/wrapper/cef_resource_manager.h"

#include "platform/cef/wrapper/cef_helpers.h"

CefRefPtr<CefResourceHandler> CefResourceManager::GetResourceHandler(CefRefPtr<CefBrowser>,
                                                                     CefRefPtr<CefFrame>,
                                                                     CefRefPtr<CefRequest>) {
  CEF_REQUIRE_IO_THREAD();
  return nullptr;
}
