#include "hosting/osr/osr_render_handler_choice.h"

namespace client {

std::unique_ptr<OsrRenderHandlerWin> MakeD3D11RenderHandler(const OsrRendererSettings&, HWND,
                                                            CefRefPtr<CefBrowser>, int, int) {
  // This build has no Direct3D 11 handler: the OpenGL handler draws instead.
  return nullptr;
}

}  // namespace client
