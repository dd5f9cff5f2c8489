// The client of a browser that lives in a native child window (the standard browser window and
// the Views window).
#pragma once

#include <string>

#include "client/client_handler.h"

namespace client {

class WindowedClientHandler : public ClientHandler {
 public:
  // A non-empty `startup_url` is the page the browser opens on instead of the start address.
  WindowedClientHandler(ClientHandlerDelegate* delegate, bool with_controls,
                        const std::string& startup_url);

  // The client as a WindowedClientHandler, or null when it is another kind.
  static CefRefPtr<WindowedClientHandler> GetForClient(CefRefPtr<CefClient> client);

  const void* GetTypeKey() const override { return &kTypeKey; }

 private:
  static const char kTypeKey;

  IMPLEMENT_REFCOUNTING(WindowedClientHandler);
};

}  // namespace client
