// Draws the frames of a windowless browser with OpenGL 1.1: the view's frame lives in one texture
// (software frames uploaded by dirty rectangle), a pop-up is uploaded into it at its place, and the
// texture is drawn as a quad over a gradient background.
#pragma once

#include "platform/cef/cef_render_handler.h"
#include "platform/cef/cef_types.h"
#include "platform/win/gl/gl.h"
#include "shell/osr_renderer_settings.h"

namespace client {

class OsrRenderer {
 public:
  explicit OsrRenderer(const OsrRendererSettings& settings);
  ~OsrRenderer();
  OsrRenderer(const OsrRenderer&) = delete;
  OsrRenderer& operator=(const OsrRenderer&) = delete;

  // With a current OpenGL context: the GL state and the texture, made once.
  void Initialize();
  // Deletes the texture (the context must be current).
  void Cleanup();

  // Draws the texture into the view.
  void Render();

  void OnPopupShow(bool show);
  // `rect` in device pixels of the view.
  void OnPopupSize(const CefRect& rect);

  // Uploads a BGRA frame (top row first): the view's dirty rectangles, or the pop-up at its place.
  void OnPaint(CefRenderHandler::PaintElementType type,
               const CefRenderHandler::RectList& dirty_rects, const void* buffer, int width,
               int height);

  void SetSpin(float spin_x, float spin_y);
  void IncrementSpin(float spin_dx, float spin_dy);

  const CefRect& popup_rect() const { return popup_rect_; }
  const CefRect& original_popup_rect() const { return original_popup_rect_; }
  void ClearPopupRects();

 private:
  // The pop-up moved inside the view.
  CefRect GetPopupRectInView(const CefRect& original_rect) const;
  bool IsTransparent() const { return (settings_.background_color >> 24) == 0; }

  const OsrRendererSettings settings_;
  bool initialized_ = false;
  GLuint texture_id_ = 0;
  int view_width_ = 0;
  int view_height_ = 0;
  CefRect popup_rect_;
  CefRect original_popup_rect_;
  float spin_x_ = 0;
  float spin_y_ = 0;
  CefRect update_rect_;
};

}  // namespace client
