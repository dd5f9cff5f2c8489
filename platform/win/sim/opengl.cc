// OpenGL 1.1 and WGL: contexts hold texture objects with CPU copies of their pixels and record
// their state; nothing is rasterised.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "platform/win/errhandlingapi.h"
#include "platform/win/gl/gl.h"
#include "platform/win/sim/opengl_sim.h"
#include "platform/win/sim/sim_internal.h"
#include "platform/win/wingdi_wgl.h"

namespace {

// The unpack state that glPixelStorei sets and Upload reads; a row_length of 0 means source rows
// are exactly as long as the upload's width.
struct PixelStore {
  GLint row_length = 0;
  GLint skip_pixels = 0;
  GLint skip_rows = 0;
  GLint alignment = 4;
};

// One WGL context's state, kept in g_contexts under its handle; textures are keyed by name, and
// bound is the name last bound to GL_TEXTURE_2D, with 0 meaning none.
struct Context {
  HDC dc = nullptr;
  std::map<GLuint, win_sim::GlTexture> textures;
  // glGenTextures hands out names counting up from 1 and never reuses them within a context, so 0
  // stays free to mean no texture.
  GLuint next_name = 1;
  GLuint bound = 0;
  PixelStore unpack;
  float clear_color[4] = {0, 0, 0, 0};
  std::set<GLenum> enabled;
  // Holds the first error since the last glGetError; SetError leaves it alone until it is read.
  GLenum error = GL_NO_ERROR;
  // Counts glDrawArrays calls made while this context was current.
  int draws = 0;
};

// Guards every global below; each entry point holds it for its whole body and uses only the Locked
// helpers inside, since std::mutex cannot be locked twice by one thread.
std::mutex g_mutex;
std::map<HGLRC, Context> g_contexts;
// Bumped by 0x10 before each new handle, so the first context is 0x6C000010; ResetOpenGl does not
// rewind it, so handles are not reused within a run.
std::uintptr_t g_next_context = 0x6C000000;
// Every recorded call in order, read by GlCalls and cleared by ClearGlCalls or ResetOpenGl.
std::vector<win_sim::GlCall> g_calls;
// The pixel format set on each device context; SwapBuffers, wglCreateContext and wglMakeCurrent
// require an entry here.
std::map<HDC, int> g_formats;
std::vector<win_sim::PixelFormatRecord> g_format_records;
std::map<HDC, int> g_swaps;
// The calling thread's current context.
thread_local HGLRC t_current = nullptr;

// The caller must hold g_mutex; entry points record before validating, so calls that fail or have
// no context still appear in the log.
void RecordLocked(const char* function, std::initializer_list<double> args) {
  g_calls.push_back({function, std::vector<double>(args)});
}

// Turns a handle into a number so it fits the double argument list; values below 2^53 round-trip
// exactly.
double Handle(const void* handle) {
  return static_cast<double>(reinterpret_cast<std::uintptr_t>(handle));
}

// The current context, or null (calls without one are ignored, as on Windows).
Context* CurrentLocked() {
  // t_current may name a context that was deleted or reset away; the map lookup then returns null
  // instead of stale state.
  auto it = g_contexts.find(t_current);
  return it == g_contexts.end() ? nullptr : &it->second;
}

// Only the first error is kept, so a later error cannot hide an earlier one before glGetError
// reads it.
void SetError(Context* context, GLenum error) {
  if (context && context->error == GL_NO_ERROR) context->error = error;
}

// An injected error of 0 counts as no failure; a nonzero one becomes the thread's last error and
// makes the caller return its failure value.
bool Fails(const char* function) {
  std::optional<DWORD> error = win_sim::internal::InjectedFailure(function);
  if (error && *error != 0) {
    SetLastError(*error);
    return true;
  }
  return false;
}

// Copies a width x height block of BGRA pixels from client memory into the texture at (x, y),
// reading the source with the unpack state.
void Upload(Context* context, win_sim::GlTexture& texture, GLint x, GLint y, GLsizei width,
            GLsizei height, const void* pixels) {
  // A null source or an empty rectangle leaves the texture untouched, which is why glTexSubImage2D
  // with null pixels changes nothing.
  if (!pixels || width <= 0 || height <= 0) return;
  const PixelStore& unpack = context->unpack;
  // The source stride in pixels: with row_length 0 and width 16 it is 16, and with row_length 64
  // each source row starts 256 bytes after the previous one.
  const size_t row_pixels = unpack.row_length > 0 ? unpack.row_length : width;
  // Skips whole rows, then pixels: skip_rows 2, row_length 64 and skip_pixels 3 start reading
  // (2*64+3)*4 = 524 bytes in.
  const auto* source = static_cast<const unsigned char*>(pixels) +
                       (static_cast<size_t>(unpack.skip_rows) * row_pixels + unpack.skip_pixels) * 4;
  // The destination is addressed with the texture's own width: (x, y) = (5, 2) in a 32-wide
  // texture starts at (2*32+5)*4 = 276.
  unsigned char* target = texture.pixels.data() + (static_cast<size_t>(y) * texture.width + x) * 4;
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  // When source and texture rows both have the upload's width, both blocks are contiguous and a
  // single copy covers every row.
  if (row_pixels == static_cast<size_t>(width) && width == texture.width) {
    std::memcpy(target, source, row_bytes * height);
    return;
  }
  // Otherwise rows are copied one by one, stepping the source by row_pixels and the target by
  // texture.width.
  for (GLsizei row = 0; row < height; ++row) {
    std::memcpy(target + static_cast<size_t>(row) * texture.width * 4,
                source + static_cast<size_t>(row) * row_pixels * 4, row_bytes);
  }
}

// Only 8-bit-per-channel BGRA layouts are accepted; the image calls report any other format or
// type as GL_INVALID_ENUM.
bool IsBgra(GLenum format, GLenum type) {
  return format == GL_BGRA && (type == GL_UNSIGNED_INT_8_8_8_8_REV || type == GL_UNSIGNED_BYTE);
}

}  // namespace

// --- WGL ---

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("ChoosePixelFormat", {Handle(dc)});
  // Returns 0 for a null device context or descriptor, or an injected failure; the call is already
  // logged either way.
  if (!dc || !descriptor || Fails("ChoosePixelFormat")) return 0;
  // Format 1: double-buffered 32-bit RGBA with a 24-bit depth buffer; anything asked is close.
  return 1;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("SetPixelFormat", {Handle(dc), static_cast<double>(format)});
  // Only format 1 is accepted, matching what ChoosePixelFormat returns.
  if (!dc || format != 1 || !descriptor || Fails("SetPixelFormat")) return FALSE;
  // A window's pixel format can be set only once.
  auto it = g_formats.find(dc);
  // A second call on the same device context succeeds only with the same format and adds no second
  // record.
  if (it != g_formats.end()) return it->second == format ? TRUE : FALSE;
  g_formats[dc] = format;
  g_format_records.push_back({dc, format, *descriptor});
  return TRUE;
}

BOOL SwapBuffers(HDC dc) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("SwapBuffers", {Handle(dc)});
  // Only device contexts with a pixel format can swap; each success adds one to SwapCount.
  if (!dc || !g_formats.count(dc)) return FALSE;
  ++g_swaps[dc];
  return TRUE;
}

HGLRC wglCreateContext(HDC dc) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("wglCreateContext", {Handle(dc)});
  // A context can be made only for a device context whose pixel format was set.
  if (!dc || !g_formats.count(dc) || Fails("wglCreateContext")) return nullptr;
  g_next_context += 0x10;
  HGLRC handle = reinterpret_cast<HGLRC>(g_next_context);
  // operator[] creates a default Context, so the new context starts with no textures, bound 0 and
  // a zero clear colour.
  g_contexts[handle].dc = dc;
  return handle;
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("wglMakeCurrent", {Handle(dc), Handle(context)});
  // A null context releases the calling thread's current context and always succeeds, whatever the
  // device context.
  if (!context) {
    t_current = nullptr;
    return TRUE;
  }
  // The context must exist and the device context must have a pixel format; the device context
  // need not be the one the context was made for.
  if (!dc || !g_contexts.count(context) || !g_formats.count(dc) || Fails("wglMakeCurrent")) {
    return FALSE;
  }
  // t_current is per thread, so this changes only the calling thread's current context.
  t_current = context;
  return TRUE;
}

BOOL wglDeleteContext(HGLRC context) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("wglDeleteContext", {Handle(context)});
  // Deleting an unknown or already deleted handle returns FALSE.
  if (g_contexts.erase(context) == 0) return FALSE;
  // Only the calling thread's current context is cleared here; other threads still holding the
  // handle find nothing through CurrentLocked.
  if (t_current == context) t_current = nullptr;
  return TRUE;
}

// --- OpenGL ---

GLenum glGetError() {
  // glGetError is not logged; it returns the stored error and clears it, so a second call returns
  // GL_NO_ERROR.
  std::lock_guard<std::mutex> lock(g_mutex);
  Context* c = CurrentLocked();
  if (!c) return GL_NO_ERROR;
  const GLenum error = c->error;
  c->error = GL_NO_ERROR;
  return error;
}

void glHint(GLenum target, GLenum mode) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glHint", {double(target), double(mode)});
}

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glClearColor", {red, green, blue, alpha});
  // The colour is stored only with a current context; glClear itself only logs the mask.
  if (Context* c = CurrentLocked()) {
    const float color[4] = {red, green, blue, alpha};
    std::copy(color, color + 4, c->clear_color);
  }
}

void glClear(GLbitfield mask) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glClear", {double(mask)});
}

void glPixelStorei(GLenum name, GLint value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glPixelStorei", {double(name), double(value)});
  Context* c = CurrentLocked();
  if (!c) return;
  // Negative values are rejected before the name is checked, so a negative value with an unknown
  // name gives GL_INVALID_VALUE.
  if (value < 0) return SetError(c, GL_INVALID_VALUE);
  switch (name) {
    case GL_UNPACK_ROW_LENGTH: c->unpack.row_length = value; break;
    case GL_UNPACK_SKIP_PIXELS: c->unpack.skip_pixels = value; break;
    case GL_UNPACK_SKIP_ROWS: c->unpack.skip_rows = value; break;
    case GL_UNPACK_ALIGNMENT: c->unpack.alignment = value; break;
    // Any name outside the four unpack settings is rejected.
    default: SetError(c, GL_INVALID_ENUM);
  }
}

void glEnable(GLenum capability) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glEnable", {double(capability)});
  // The enabled set is read by glDrawArrays for GL_TEXTURE_2D and by GlContexts for GL_BLEND.
  if (Context* c = CurrentLocked()) c->enabled.insert(capability);
}

void glDisable(GLenum capability) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glDisable", {double(capability)});
  if (Context* c = CurrentLocked()) c->enabled.erase(capability);
}

void glBlendFunc(GLenum source_factor, GLenum destination_factor) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glBlendFunc", {double(source_factor), double(destination_factor)});
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glViewport", {double(x), double(y), double(width), double(height)});
}

void glMatrixMode(GLenum mode) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glMatrixMode", {double(mode)});
}

void glLoadIdentity() {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glLoadIdentity", {});
}

void glPushMatrix() {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glPushMatrix", {});
}

void glPopMatrix() {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glPopMatrix", {});
}

void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble z_near,
             GLdouble z_far) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glOrtho", {left, right, bottom, top, z_near, z_far});
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glRotatef", {angle, x, y, z});
}

void glPushAttrib(GLbitfield mask) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glPushAttrib", {double(mask)});
}

void glPopAttrib() {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glPopAttrib", {});
}

void glGenTextures(GLsizei count, GLuint* names) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glGenTextures", {double(count)});
  Context* c = CurrentLocked();
  // Without a current context or an output array, nothing is generated, though the call is logged.
  if (!c || !names) return;
  for (GLsizei i = 0; i < count; ++i) {
    names[i] = c->next_name++;
    // An empty texture entry is created at once, so GetGlTexture and GlContexts see the name
    // before any upload.
    c->textures[names[i]].name = names[i];
  }
}

void glDeleteTextures(GLsizei count, const GLuint* names) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Context* c = CurrentLocked();
  for (GLsizei i = 0; names && i < count; ++i) {
    // Logs one entry per name with a count of 1, so each deleted name can be checked separately;
    // names are logged even without a context.
    RecordLocked("glDeleteTextures", {1, double(names[i])});
    if (!c) continue;
    c->textures.erase(names[i]);
    // Deleting the bound texture leaves nothing bound, so later image calls fail with
    // GL_INVALID_ENUM until another bind.
    if (c->bound == names[i]) c->bound = 0;
  }
}

void glBindTexture(GLenum target, GLuint name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glBindTexture", {double(target), double(name)});
  Context* c = CurrentLocked();
  // Targets other than GL_TEXTURE_2D are ignored without setting an error.
  if (!c || target != GL_TEXTURE_2D) return;
  // Binding a name that was never generated creates its entry; binding 0 unbinds.
  if (name) c->textures[name].name = name;
  c->bound = name;
}

void glTexParameteri(GLenum target, GLenum name, GLint value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glTexParameteri", {double(target), double(name), double(value)});
}

void glTexEnvf(GLenum target, GLenum name, GLfloat value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glTexEnvf", {double(target), double(name), value});
}

void glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glTexImage2D", {double(target), double(level), double(internal_format),
                                double(width), double(height), double(border), double(format),
                                double(type)});
  Context* c = CurrentLocked();
  if (!c) return;
  // Needs a bound texture and a BGRA layout; level and internal_format are stored or logged but
  // not checked.
  if (target != GL_TEXTURE_2D || !c->bound || !IsBgra(format, type)) {
    return SetError(c, GL_INVALID_ENUM);
  }
  if (width < 0 || height < 0 || border != 0) return SetError(c, GL_INVALID_VALUE);
  win_sim::GlTexture& texture = c->textures[c->bound];
  texture.width = width;
  texture.height = height;
  texture.internal_format = internal_format;
  // Re-specifying replaces the size, so a second call with other dimensions discards the old
  // pixels' layout.
  texture.pixels.resize(static_cast<size_t>(width) * height * 4);
  if (pixels) {
    Upload(c, texture, 0, 0, width, height, pixels);
  } else {
    // With no source the whole texture is zeroed, giving a defined image that glTexSubImage2D can
    // later fill.
    std::fill(texture.pixels.begin(), texture.pixels.end(), 0);
  }
}

void glTexSubImage2D(GLenum target, GLint level, GLint x_offset, GLint y_offset, GLsizei width,
                     GLsizei height, GLenum format, GLenum type, const GLvoid* pixels) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glTexSubImage2D", {double(target), double(level), double(x_offset),
                                   double(y_offset), double(width), double(height), double(format),
                                   double(type)});
  Context* c = CurrentLocked();
  if (!c) return;
  if (target != GL_TEXTURE_2D || !c->bound || !IsBgra(format, type)) {
    return SetError(c, GL_INVALID_ENUM);
  }
  win_sim::GlTexture& texture = c->textures[c->bound];
  // The rectangle must lie inside the texture: in a 16x16 texture, x_offset 8 with width 9 reaches
  // 17 and fails.
  if (x_offset < 0 || y_offset < 0 || width < 0 || height < 0 ||
      x_offset + width > texture.width || y_offset + height > texture.height) {
    return SetError(c, GL_INVALID_VALUE);
  }
  Upload(c, texture, x_offset, y_offset, width, height, pixels);
}

void glBegin(GLenum mode) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glBegin", {double(mode)});
}

void glEnd() {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glEnd", {});
}

void glColor3f(GLfloat red, GLfloat green, GLfloat blue) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glColor3f", {red, green, blue});
}

void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glColor4f", {red, green, blue, alpha});
}

void glVertex2f(GLfloat x, GLfloat y) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glVertex2f", {x, y});
}

void glLineWidth(GLfloat width) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glLineWidth", {width});
}

namespace {
// One pointer for the whole process, not per context; it points into the caller's memory and is
// read only when glDrawArrays runs.
const GLfloat* g_interleaved = nullptr;
}  // namespace

void glInterleavedArrays(GLenum format, GLsizei stride, const GLvoid* pointer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("glInterleavedArrays", {double(format), double(stride)});
  // Only GL_T2F_V3F arrays are kept; any other format clears the pointer, so later draws log no
  // vertices.
  g_interleaved = format == GL_T2F_V3F ? static_cast<const GLfloat*>(pointer) : nullptr;
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Context* c = CurrentLocked();
  // The bound texture when texturing is on, then the vertices (s, t, x, y, z each).
  win_sim::GlCall call{"glDrawArrays", {double(mode), double(first), double(count)}};
  const bool textured = c && c->enabled.count(GL_TEXTURE_2D);
  // With texturing on and texture 3 bound, a draw of 4 vertices logs mode, first, count, 3 and
  // then 4*5 floats, 24 numbers in all.
  call.args.push_back(textured ? double(c->bound) : 0);
  for (GLsizei i = 0; g_interleaved && i < count; ++i) {
    // Vertex i starts at float (first+i)*5; the stride given to glInterleavedArrays is not used.
    for (int k = 0; k < 5; ++k) call.args.push_back(g_interleaved[(first + i) * 5 + k]);
  }
  g_calls.push_back(std::move(call));
  // Draws are logged even without a current context but counted only on one.
  if (c) ++c->draws;
}

namespace win_sim {

// Returns a copy taken under the lock, so the caller's list stays fixed while other threads keep
// calling.
std::vector<GlCall> GlCalls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_calls;
}

std::vector<GlCall> GlCalls(const std::string& function) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<GlCall> result;
  for (const GlCall& call : g_calls) {
    if (call.function == function) result.push_back(call);
  }
  return result;
}

void ClearGlCalls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_calls.clear();
}

std::vector<GlContextInfo> GlContexts() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<GlContextInfo> result;
  for (const auto& [handle, c] : g_contexts) {
    // Texture names come out in ascending order because the textures are kept in a map.
    GlContextInfo info{handle, c.dc, {}, {}, c.enabled.count(GL_BLEND) != 0, c.draws};
    for (const auto& [name, texture] : c.textures) info.textures.push_back(name);
    std::copy(c.clear_color, c.clear_color + 4, info.clear_color);
    result.push_back(info);
  }
  return result;
}

std::optional<GlTexture> GetGlTexture(HGLRC context, GLuint name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_contexts.find(context);
  if (it == g_contexts.end()) return std::nullopt;
  auto texture = it->second.textures.find(name);
  if (texture == it->second.textures.end()) return std::nullopt;
  // Returns a copy, so later uploads do not change a texture already fetched.
  return texture->second;
}

std::vector<PixelFormatRecord> PixelFormats() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_format_records;
}

int SwapCount(HDC dc) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_swaps.find(dc);
  return it == g_swaps.end() ? 0 : it->second;
}

namespace internal {
// Texture names restart at 1 because the contexts are cleared, but context handles keep counting
// up from g_next_context.
void ResetOpenGl() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_contexts.clear();
  g_calls.clear();
  g_formats.clear();
  g_format_records.clear();
  g_swaps.clear();
  g_interleaved = nullptr;
  t_current = nullptr;  // the resetting thread's; other threads' are checked against the map
}
}  // namespace internal

}  // namespace win_sim
