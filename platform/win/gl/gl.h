// OpenGL 1.1 (opengl32.dll) as the off-screen renderer calls it, on the calling thread's current
// context (wglMakeCurrent).
#pragma once

#include <cstdint>

using GLenum = unsigned int;
using GLboolean = unsigned char;
using GLbitfield = unsigned int;
using GLint = int;
using GLuint = unsigned int;
using GLsizei = int;
using GLfloat = float;
using GLclampf = float;
using GLdouble = double;
using GLvoid = void;

constexpr GLenum GL_NO_ERROR = 0;
constexpr GLenum GL_INVALID_ENUM = 0x0500;
constexpr GLenum GL_INVALID_VALUE = 0x0501;
constexpr GLenum GL_INVALID_OPERATION = 0x0502;

constexpr GLenum GL_LINE_STRIP = 0x0003;
constexpr GLenum GL_QUADS = 0x0007;

constexpr GLenum GL_ONE = 1;
// glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA) blends premultiplied colors: a source with alpha
// 0.25 keeps 75% of the color beneath it.
constexpr GLenum GL_ONE_MINUS_SRC_ALPHA = 0x0303;

constexpr GLenum GL_BLEND = 0x0BE2;
constexpr GLenum GL_TEXTURE_2D = 0x0DE1;
constexpr GLenum GL_POLYGON_SMOOTH_HINT = 0x0C53;
constexpr GLenum GL_NICEST = 0x1102;

// With a row length of 640, 10 skipped pixels and 20 skipped rows, reading starts at pixel 20 *
// 640 + 10 = 12810 of the image.
constexpr GLenum GL_UNPACK_ROW_LENGTH = 0x0CF2;
constexpr GLenum GL_UNPACK_SKIP_ROWS = 0x0CF3;
constexpr GLenum GL_UNPACK_SKIP_PIXELS = 0x0CF4;
// Each row must start on a multiple of this many bytes (default 4); 1 allows rows of any width,
// e.g. 3-byte pixels at an odd width.
constexpr GLenum GL_UNPACK_ALIGNMENT = 0x0CF5;

constexpr GLenum GL_MODELVIEW = 0x1700;
constexpr GLenum GL_PROJECTION = 0x1701;

constexpr GLenum GL_RGBA = 0x1908;
constexpr GLenum GL_BGRA = 0x80E1;
constexpr GLenum GL_UNSIGNED_BYTE = 0x1401;
// Together with GL_BGRA this reads each pixel as a 32-bit value with blue in the lowest byte, the
// same memory order as DXGI_FORMAT_B8G8R8A8_UNORM on a little-endian machine.
constexpr GLenum GL_UNSIGNED_INT_8_8_8_8_REV = 0x8367;

constexpr GLenum GL_TEXTURE_ENV = 0x2300;
constexpr GLenum GL_TEXTURE_ENV_MODE = 0x2200;
// Multiplies texel colors by the current glColor, so glColor4f(1, 1, 1, 0.5) draws a texture at
// half its alpha.
constexpr GLenum GL_MODULATE = 0x2100;
constexpr GLenum GL_TEXTURE_MAG_FILTER = 0x2800;
constexpr GLenum GL_TEXTURE_MIN_FILTER = 0x2801;
constexpr GLenum GL_NEAREST = 0x2600;

// Two texture floats, then three vertex floats per vertex: 20 bytes apart when glInterleavedArrays
// gets a stride of 0.
constexpr GLenum GL_T2F_V3F = 0x2A27;

constexpr GLbitfield GL_DEPTH_BUFFER_BIT = 0x00000100;
constexpr GLbitfield GL_COLOR_BUFFER_BIT = 0x00004000;
// Passed to glPushAttrib, it saves every state group, so glPopAttrib restores all of it after
// drawing.
constexpr GLbitfield GL_ALL_ATTRIB_BITS = 0x000FFFFF;

// Each call returns one recorded error and clears it; calling until GL_NO_ERROR empties the
// record.
GLenum glGetError();
void glHint(GLenum target, GLenum mode);
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void glClear(GLbitfield mask);
void glPixelStorei(GLenum name, GLint value);
void glEnable(GLenum capability);
void glDisable(GLenum capability);
void glBlendFunc(GLenum source_factor, GLenum destination_factor);
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void glMatrixMode(GLenum mode);
void glLoadIdentity();
// These work on the stack of the mode that glMatrixMode last chose, so each push must be popped in
// that same mode.
void glPushMatrix();
void glPopMatrix();
// glOrtho(0, w, h, 0, -1, 1) maps pixel coordinates with y growing downward from the top left
// corner.
void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble z_near,
             GLdouble z_far);
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void glPushAttrib(GLbitfield mask);
void glPopAttrib();

void glGenTextures(GLsizei count, GLuint* names);
void glDeleteTextures(GLsizei count, const GLuint* names);
void glBindTexture(GLenum target, GLuint name);
void glTexParameteri(GLenum target, GLenum name, GLint value);
void glTexEnvf(GLenum target, GLenum name, GLfloat value);
// `pixels` is read with the unpack state (row length, skip pixels and rows).
void glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid* pixels);
// Overwrites part of a texture that glTexImage2D already allocated; a rectangle reaching outside
// it gives GL_INVALID_VALUE.
void glTexSubImage2D(GLenum target, GLint level, GLint x_offset, GLint y_offset, GLsizei width,
                     GLsizei height, GLenum format, GLenum type, const GLvoid* pixels);

// Between glBegin and glEnd, only vertex, color and a few similar calls are allowed; others give
// GL_INVALID_OPERATION.
void glBegin(GLenum mode);
void glEnd();
void glColor3f(GLfloat red, GLfloat green, GLfloat blue);
void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void glVertex2f(GLfloat x, GLfloat y);
void glLineWidth(GLfloat width);
void glInterleavedArrays(GLenum format, GLsizei stride, const GLvoid* pointer);
// Draws `count` vertices of the array that glInterleavedArrays set, e.g. first 0 and count 4 with
// GL_QUADS draw one quad.
void glDrawArrays(GLenum mode, GLint first, GLsizei count);
