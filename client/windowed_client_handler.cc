/*
 * Creates the client handler for browsers that are not rendered off-screen and recovers that
 * concrete type from a generic client by comparing the handler's type key.
 */
#include "client/windowed_client_handler.h"

namespace client {

// Only the address of this char identifies the type; its value is never read.
const char WindowedClientHandler::kTypeKey = 0;

WindowedClientHandler::WindowedClientHandler(ClientHandlerDelegate* delegate, bool with_controls,
                                             const std::string& startup_url)
    : ClientHandler(delegate, /*is_osr=*/false, with_controls, startup_url) {}

// static
CefRefPtr<WindowedClientHandler> WindowedClientHandler::GetForClient(
    CefRefPtr<CefClient> client) {
  CefRefPtr<BaseClientHandler> handler = BaseClientHandler::GetForClient(client);
  // The cast happens only when the handler returns this class's own key address.
  if (!handler || handler->GetTypeKey() != &kTypeKey) return nullptr;
  return static_cast<WindowedClientHandler*>(handler.get());
}

}  // namespace client
