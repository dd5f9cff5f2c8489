/*
 * Converts between device and logical pixels by dividing or multiplying each coordinate by the
 * scale and rounding down. It also moves and sizes a window rectangle so that it fits on a
 * display.
 */
#include "shell/geometry_util.h"

#include <algorithm>
#include <cmath>

namespace client {

namespace {

// The smallest width or height ClampWindowBounds gives a window.
constexpr int kMinimumWindowSize = 100;

int ClampSize(int size, int display_size) {
  // For example, width 2500 on a 1920-wide display gives 1920, and width 50 gives 100.
  return size > display_size ? display_size : std::max(size, kMinimumWindowSize);
}

}  // namespace

int ScaleToLogical(int value, float scale) {
  // floor also rounds negatives down: 5 at scale 1.5 gives 3, while -5 gives -4.
  return static_cast<int>(std::floor(static_cast<float>(value) / scale));
}

CefRect ScaleToLogical(const CefRect& rect, float scale) {
  return CefRect(ScaleToLogical(rect.x, scale), ScaleToLogical(rect.y, scale),
                 ScaleToLogical(rect.width, scale), ScaleToLogical(rect.height, scale));
}

void ScaleToLogical(CefPoint& point, float scale) {
  point.x = ScaleToLogical(point.x, scale);
  point.y = ScaleToLogical(point.y, scale);
}

int ScaleToDevice(int value, float scale) {
  return static_cast<int>(std::floor(static_cast<float>(value) * scale));
}

CefRect ScaleToDevice(const CefRect& rect, float scale) {
  return CefRect(ScaleToDevice(rect.x, scale), ScaleToDevice(rect.y, scale),
                 ScaleToDevice(rect.width, scale), ScaleToDevice(rect.height, scale));
}

void ClampWindowBounds(const CefRect& display, CefRect& window) {
  window.x = std::max(window.x, display.x);
  window.y = std::max(window.y, display.y);
  window.width = ClampSize(window.width, display.width);
  window.height = ClampSize(window.height, display.height);

  const int display_right = display.x + display.width;
  // For example, a display at x 0 with width 1920 and a window at x 1800 with width 300: the right
  // edge 2100 passes 1920, so x becomes 1620.
  if (window.x + window.width >= display_right)
    window.x = display_right - window.width;
  const int display_bottom = display.y + display.height;
  if (window.y + window.height >= display_bottom)
    window.y = display_bottom - window.height;
}

}  // namespace client
