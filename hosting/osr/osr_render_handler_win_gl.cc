#include "hosting/osr/osr_render_handler_win_gl.h"

#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "platform/win/wingdi.h"
#include "platform/win/winuser.h"

namespace client {

OsrRenderHandlerGL::ScopedGLContext::ScopedGLContext(HDC hdc, HGLRC hglrc, bool swap_buffers)
    : hdc_(hdc), swap_buffers_(swap_buffers) {
  const BOOL result = wglMakeCurrent(hdc, hglrc);
  if (!result) LOG(ERROR) << "wglMakeCurrent failed";
}

OsrRenderHandlerGL::ScopedGLContext::~ScopedGLContext() {
  wglMakeCurrent(nullptr, nullptr);
  if (swap_buffers_) SwapBuffers(hdc_);
}

OsrRenderHandlerGL::OsrRenderHandlerGL(const OsrRendererSettings& settings, HWND hwnd)
    : OsrRenderHandlerWin(settings, hwnd), renderer_(settings) {}

OsrRenderHandlerGL::~OsrRenderHandlerGL() {
  CEF_REQUIRE_UI_THREAD();
  DisableGL();
}

void OsrRenderHandlerGL::Initialize(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  SetBrowser(browser);
}

void OsrRenderHandlerGL::SetSpin(float spin_x, float spin_y) {
  CEF_REQUIRE_UI_THREAD();
  renderer_.SetSpin(spin_x, spin_y);
  Invalidate();
}

void OsrRenderHandlerGL::IncrementSpin(float spin_dx, float spin_dy) {
  CEF_REQUIRE_UI_THREAD();
  renderer_.IncrementSpin(spin_dx, spin_dy);
  Invalidate();
}

bool OsrRenderHandlerGL::IsOverPopupWidget(int x, int y) const {
  CEF_REQUIRE_UI_THREAD();
  const CefRect& rc = renderer_.popup_rect();
  const int popup_right = rc.x + rc.width;
  const int popup_bottom = rc.y + rc.height;
  return (x >= rc.x) && (x < popup_right) && (y >= rc.y) && (y < popup_bottom);
}

int OsrRenderHandlerGL::GetPopupXOffset() const {
  CEF_REQUIRE_UI_THREAD();
  return renderer_.original_popup_rect().x - renderer_.popup_rect().x;
}

int OsrRenderHandlerGL::GetPopupYOffset() const {
  CEF_REQUIRE_UI_THREAD();
  return renderer_.original_popup_rect().y - renderer_.popup_rect().y;
}

void OsrRenderHandlerGL::OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) {
  CEF_REQUIRE_UI_THREAD();
  if (!show) {
    renderer_.ClearPopupRects();
    browser->GetHost()->Invalidate(PET_VIEW);
  }
  renderer_.OnPopupShow(show);
}

void OsrRenderHandlerGL::OnPopupSize(CefRefPtr<CefBrowser> /*browser*/, const CefRect& rect) {
  CEF_REQUIRE_UI_THREAD();
  renderer_.OnPopupSize(rect);
}

void OsrRenderHandlerGL::OnPaint(CefRefPtr<CefBrowser> browser,
                                 CefRenderHandler::PaintElementType type,
                                 const CefRenderHandler::RectList& dirty_rects, const void* buffer,
                                 int width, int height) {
  CEF_REQUIRE_UI_THREAD();

  if (painting_popup_) {
    // Inside the view's paint below: its context is current and it swaps.
    renderer_.OnPaint(type, dirty_rects, buffer, width, height);
    return;
  }
  if (!EnableGL()) return;  // nowhere to draw

  ScopedGLContext scoped_gl_context(hdc_, hrc_, true);
  renderer_.OnPaint(type, dirty_rects, buffer, width, height);
  if (type == PET_VIEW && !renderer_.popup_rect().IsEmpty()) {
    // The view's upload covered the pop-up: the engine paints it again, now.
    painting_popup_ = true;
    browser->GetHost()->Invalidate(PET_POPUP);
    painting_popup_ = false;
  }
  renderer_.Render();
}

void OsrRenderHandlerGL::OnAcceleratedPaint(CefRefPtr<CefBrowser> /*browser*/,
                                            CefRenderHandler::PaintElementType /*type*/,
                                            const CefRenderHandler::RectList& /*dirty_rects*/,
                                            const CefAcceleratedPaintInfo& /*info*/) {
  // Shared textures are drawn by the Direct3D 11 handler. The engine still sends them when that
  // handler failed to initialise and this one took over; there is nothing to draw them with.
}

void OsrRenderHandlerGL::Render() {
  if (!EnableGL()) return;
  ScopedGLContext scoped_gl_context(hdc_, hrc_, true);
  renderer_.Render();
}

bool OsrRenderHandlerGL::EnableGL() {
  CEF_REQUIRE_UI_THREAD();
  if (hrc_) return true;
  // Before the window exists (or after it went) a device context would be the whole screen's.
  if (!hwnd() || !IsWindow(hwnd())) return false;

  hdc_ = GetDC(hwnd());

  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.cDepthBits = 16;
  pfd.iLayerType = PFD_MAIN_PLANE;
  const int format = ChoosePixelFormat(hdc_, &pfd);
  SetPixelFormat(hdc_, format, &pfd);

  hrc_ = wglCreateContext(hdc_);
  if (!hrc_) {
    LOG(ERROR) << "wglCreateContext failed";
    ReleaseDC(hwnd(), hdc_);
    hdc_ = nullptr;
    return false;
  }

  ScopedGLContext scoped_gl_context(hdc_, hrc_, false);
  renderer_.Initialize();
  return true;
}

void OsrRenderHandlerGL::DisableGL() {
  CEF_REQUIRE_UI_THREAD();
  if (!hdc_) return;

  const bool window_exists = IsWindow(hwnd());
  if (window_exists) {
    // The texture goes with the context anyway; delete it while the context can be current.
    ScopedGLContext scoped_gl_context(hdc_, hrc_, false);
    renderer_.Cleanup();
  }
  // The rendering context is not the window's: free it even when the window went first.
  if (hrc_) wglDeleteContext(hrc_);
  if (window_exists) ReleaseDC(hwnd(), hdc_);

  hdc_ = nullptr;
  hrc_ = nullptr;
}

}  // namespace client
