// Controls of the simulated OpenGL and WGL for tests: the contexts with their textures (whose
// pixels are kept on the CPU, so that uploads can be checked byte for byte), swaps and every call.
// Failures: win_sim::FailSystemFunction("ChoosePixelFormat" / "SetPixelFormat" /
// "wglCreateContext" / "wglMakeCurrent", error). Reset by win_sim::Reset.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win/gl/gl.h"
#include "platform/win/wingdi_wgl.h"

namespace win_sim {

struct GlCall {
  std::string function;      // "glTexSubImage2D", "wglMakeCurrent", ...
  std::vector<double> args;  // the numeric arguments in order (handles as numbers)
};
// Every OpenGL and WGL call, in order.
std::vector<GlCall> GlCalls();
// The calls of one function, in order.
std::vector<GlCall> GlCalls(const std::string& function);
void ClearGlCalls();

// A texture as uploaded: 4 bytes per pixel in the upload's byte order (B, G, R, A for GL_BGRA
// with GL_UNSIGNED_INT_8_8_8_8_REV), top row first as the source gave it.
struct GlTexture {
  GLuint name = 0;
  int width = 0;
  int height = 0;
  GLint internal_format = 0;
  std::vector<unsigned char> pixels;
};

struct GlContextInfo {
  HGLRC handle;
  HDC dc;                          // the device context it was made for
  std::vector<GLuint> textures;    // names of the textures that exist
  float clear_color[4];
  bool blend_enabled;
  int draws;                       // glDrawArrays calls
};
// Contexts not yet deleted.
std::vector<GlContextInfo> GlContexts();
std::optional<GlTexture> GetGlTexture(HGLRC context, GLuint name);

struct PixelFormatRecord {
  HDC dc;
  int format;
  PIXELFORMATDESCRIPTOR descriptor;
};
// SetPixelFormat calls that succeeded.
std::vector<PixelFormatRecord> PixelFormats();
// SwapBuffers calls on the device context.
int SwapCount(HDC dc);

}  // namespace win_sim
