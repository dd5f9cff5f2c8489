// Geometry between device pixels and logical (scaled) pixels, and window placement on a display.
#pragma once

#include "platform/cef/cef_types.h"

namespace client {

// Each value divided by the scale, rounded down.
int ScaleToLogical(int value, float scale);
CefRect ScaleToLogical(const CefRect& rect, float scale);
void ScaleToLogical(CefPoint& point, float scale);

// Each value multiplied by the scale, rounded down.
int ScaleToDevice(int value, float scale);
CefRect ScaleToDevice(const CefRect& rect, float scale);

// Moves and sizes `window` so that it lies on `display`: at least 100 pixels wide and high (never
// more than the display), and not past the display's edges.
void ClampWindowBounds(const CefRect& display, CefRect& window);

}  // namespace client
