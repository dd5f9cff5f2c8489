/*
 * Keeps one RGBA texture holding the browser's view. OnPaint uploads software frames into it,
 * either whole or by dirty rectangle, and copies a pop-up's pixels into it at the pop-up's place.
 * Render clears the buffer, draws a red-to-blue gradient and then draws the texture as a full-view
 * quad, turned by the spin angles. Initialize sets up the clear color and the texture once, and
 * OnPaint calls it lazily, so every call here needs the OpenGL context current. The view size
 * comes only from PET_VIEW paints: Render draws nothing until one has arrived, and pop-up
 * placement uses the size last seen.
 */
#include "hosting/osr/osr_renderer.h"

#include "platform/cef/cef_logging.h"

namespace client {

namespace {

// The textured quad: texture coordinates then positions (GL_T2F_V3F), bottom left first; the
// frame's top row is at texture t = 0.
struct Vertex {
  float tu, tv;
  float x, y, z;
};
// Corners go counter-clockwise from the bottom left; t is 1 at the bottom, so buffer row 0
// (texture row 0) lands at the top of the quad.
constexpr Vertex kQuad[4] = {
    {0.0f, 1.0f, -1.0f, -1.0f, 0.0f},
    {1.0f, 1.0f, 1.0f, -1.0f, 0.0f},
    {1.0f, 0.0f, 1.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, -1.0f, 1.0f, 0.0f},
};

// Extracts one 8-bit channel as a value from 0 to 1; e.g. color 0xFF336699 with shift 16 gives
// 0x33 / 255 = 0.2.
float Channel(uint32_t color, int shift) {
  return static_cast<float>((color >> shift) & 0xFF) / 255.0f;
}

}  // namespace

OsrRenderer::OsrRenderer(const OsrRendererSettings& settings) : settings_(settings) {}

OsrRenderer::~OsrRenderer() { Cleanup(); }

void OsrRenderer::Initialize() {
  // The guard keeps a second call from generating a second texture.
  if (initialized_) return;

  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  // A background alpha of zero means transparent, so the buffer is cleared to fully transparent
  // black; otherwise it is cleared to the opaque RGB of the background color.
  if (IsTransparent()) {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  } else {
    const uint32_t color = settings_.background_color;
    glClearColor(Channel(color, 16), Channel(color, 8), Channel(color, 0), 1.0f);
  }

  // Frames are tightly packed rows of 4-byte pixels.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

  // The texture gets no storage until the first full upload in OnPaint; nearest filtering copies
  // texels without blending neighbours.
  glGenTextures(1, &texture_id_);
  glBindTexture(GL_TEXTURE_2D, texture_id_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Modulate multiplies each texel by the current color when the quad is drawn.
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

  initialized_ = true;
}

void OsrRenderer::Cleanup() {
  // A second call, such as the destructor's after an explicit one, finds 0 and deletes nothing.
  if (texture_id_ != 0) {
    glDeleteTextures(1, &texture_id_);
    texture_id_ = 0;
  }
}

void OsrRenderer::Render() {
  // No view frame has arrived yet, so there is no texture size to draw.
  if (view_width_ == 0 || view_height_ == 0) return;

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glViewport(0, 0, view_width_, view_height_);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();

  // The background: red at the bottom edge to blue at the top.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glBegin(GL_QUADS);
  glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
  glVertex2f(-1.0f, -1.0f);
  glVertex2f(1.0f, -1.0f);
  glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
  glVertex2f(1.0f, 1.0f);
  glVertex2f(-1.0f, 1.0f);
  glEnd();
  // Popping restores the current color the gradient changed, so the modulated texture is not
  // tinted by the last vertex color.
  glPopAttrib();

  // The current matrix is still the projection, loaded to identity above; it is turned about x and
  // then y by the negated spin angles, in degrees.
  if (spin_x_ != 0) glRotatef(-spin_x_, 1.0f, 0.0f, 0.0f);
  if (spin_y_ != 0) glRotatef(-spin_y_, 0.0f, 1.0f, 0.0f);

  if (IsTransparent()) {
    // The page's pixels are premultiplied: blend them over the background.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
  }

  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_id_);
  // A client-side interleaved array: each Vertex gives its texture coordinate and then its
  // position, and a stride of 0 means tightly packed.
  glInterleavedArrays(GL_T2F_V3F, 0, kQuad);
  glDrawArrays(GL_QUADS, 0, 4);
  glDisable(GL_TEXTURE_2D);

  if (IsTransparent()) glDisable(GL_BLEND);

  // Only the first dirty rectangle of the last view paint is kept (see OnPaint).
  if (settings_.show_update_rect && !update_rect_.IsEmpty()) {
    const int left = update_rect_.x;
    const int right = update_rect_.x + update_rect_.width;
    const int top = update_rect_.y;
    const int bottom = update_rect_.y + update_rect_.height;

    // A red outline of the last update, in view pixels (origin at the top left).
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Maps x to 0..width and y from height down to 0, so y grows downward as in the engine's
    // rectangles.
    glOrtho(0, view_width_, view_height_, 0, 0, 1);
    glLineWidth(1);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_LINE_STRIP);
    // The one-pixel offsets at the left and bottom keep the outline on pixels inside the
    // rectangle.
    glVertex2f(static_cast<float>(left + 1), static_cast<float>(top));
    glVertex2f(static_cast<float>(right), static_cast<float>(top));
    glVertex2f(static_cast<float>(right), static_cast<float>(bottom - 1));
    glVertex2f(static_cast<float>(left + 1), static_cast<float>(bottom - 1));
    glVertex2f(static_cast<float>(left + 1), static_cast<float>(top));
    glEnd();
    glPopMatrix();
    glPopAttrib();
  }
}

void OsrRenderer::OnPopupShow(bool show) {
  // Hiding forgets both rectangles; showing changes nothing until OnPopupSize supplies a size.
  if (!show) ClearPopupRects();
}

void OsrRenderer::OnPopupSize(const CefRect& rect) {
  // An empty size is ignored and leaves the previous rectangles in place.
  if (rect.width <= 0 || rect.height <= 0) return;
  original_popup_rect_ = rect;
  popup_rect_ = GetPopupRectInView(original_popup_rect_);
}

// Shifts the rectangle rather than shrinking it. E.g. with a view 800 wide, x=700 and width 200
// give x=600; a width of 1000 gives x=-200, which the second clamp turns into 0.
CefRect OsrRenderer::GetPopupRectInView(const CefRect& original_rect) const {
  CefRect rc(original_rect);
  if (rc.x < 0) rc.x = 0;
  if (rc.y < 0) rc.y = 0;
  if (rc.x + rc.width > view_width_) rc.x = view_width_ - rc.width;
  if (rc.y + rc.height > view_height_) rc.y = view_height_ - rc.height;
  // Wider or taller than the view: it starts at the view's edge.
  if (rc.x < 0) rc.x = 0;
  if (rc.y < 0) rc.y = 0;
  return rc;
}

void OsrRenderer::ClearPopupRects() {
  popup_rect_ = CefRect();
  original_popup_rect_ = CefRect();
}

void OsrRenderer::OnPaint(CefRenderHandler::PaintElementType type,
                          const CefRenderHandler::RectList& dirty_rects, const void* buffer,
                          int width, int height) {
  // The first paint sets up the GL state.
  if (!initialized_) Initialize();

  if (IsTransparent()) glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_id_);

  if (type == PET_VIEW) {
    // Each view paint sets the texture size; a changed size forces a full glTexImage2D, because
    // glTexSubImage2D cannot grow the texture.
    const int old_width = view_width_;
    const int old_height = view_height_;
    view_width_ = width;
    view_height_ = height;
    if (settings_.show_update_rect && !dirty_rects.empty()) update_rect_ = dirty_rects[0];

    // The row length is the full frame width, so the skip values below pick a sub-rectangle out of
    // the whole buffer.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, view_width_);
    const bool whole_view = dirty_rects.size() == 1 &&
                            dirty_rects[0] == CefRect(0, 0, view_width_, view_height_);
    if (old_width != view_width_ || old_height != view_height_ || whole_view) {
      glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
      glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, view_width_, view_height_, 0, GL_BGRA,
                   GL_UNSIGNED_INT_8_8_8_8_REV, buffer);
    } else {
      // E.g. for rect (10, 20, 30, 40), skipping 20 rows and 10 pixels starts the read at buffer
      // pixel 20 * width + 10, and the data goes to the same texture position.
      for (const CefRect& rect : dirty_rects) {
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, rect.x);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, rect.y);
        glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x, rect.y, rect.width, rect.height, GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, buffer);
      }
    }
  } else if (type == PET_POPUP && popup_rect_.width > 0 && popup_rect_.height > 0) {
    int skip_pixels = 0;
    int skip_rows = 0;
    int x = popup_rect_.x;
    int y = popup_rect_.y;
    int w = width;
    int h = height;

    // Only the part inside the view.
    if (x < 0) {
      skip_pixels = -x;
      x = 0;
    }
    if (y < 0) {
      skip_rows = -y;
      y = 0;
    }
    // E.g. a pop-up at x=750 and 100 wide in an 800-wide view keeps w = 100 - (850 - 800) = 50
    // columns.
    if (x + w > view_width_) w -= x + w - view_width_;
    if (y + h > view_height_) h -= y + h - view_height_;

    // The pop-up buffer's own width is the row length here, not the view's.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skip_pixels);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skip_rows);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, buffer);
  }

  glDisable(GL_TEXTURE_2D);
  if (IsTransparent()) glDisable(GL_BLEND);
}

void OsrRenderer::SetSpin(float spin_x, float spin_y) {
  spin_x_ = spin_x;
  spin_y_ = spin_y;
}

void OsrRenderer::IncrementSpin(float spin_dx, float spin_dy) {
  // Deltas are subtracted; Render then rotates by the negated angle.
  spin_x_ -= spin_dx;
  spin_y_ -= spin_dy;
}

}  // namespace client
