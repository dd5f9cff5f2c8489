// The Direct3D 11 render handler of the off-screen window, made and initialised in one step.
#pragma once

#include <memory>

#include "hosting/osr/osr_render_handler_win.h"

namespace client {

// Null when it does not initialise.
std::unique_ptr<OsrRenderHandlerWin> MakeD3D11RenderHandler(const OsrRendererSettings& settings,
                                                            HWND hwnd,
                                                            CefRefPtr<CefBrowser> browser,
                                                            int width, int height);

}  // namespace client
