// The displays (monitors) as the engine describes them: bounds and work area in screen
// coordinates (device-independent pixels), and conversion to and from device pixels.
#pragma once

#include <cstdint>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_types.h"

class CefDisplay : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefDisplay> GetPrimaryDisplay();
  // The display that overlaps `bounds` most (the nearest one when none does); `bounds` is in
  // device pixels when `input_pixel_coords`, else in screen coordinates.
  static CefRefPtr<CefDisplay> GetDisplayMatchingBounds(const CefRect& bounds,
                                                        bool input_pixel_coords);
  // Screen coordinates to device pixels and back.
  static CefRect ConvertScreenRectToPixels(const CefRect& rect);
  static CefRect ConvertScreenRectFromPixels(const CefRect& rect);

  virtual int64_t GetID() = 0;
  virtual float GetDeviceScaleFactor() = 0;
  // In screen coordinates.
  virtual CefRect GetBounds() = 0;
  virtual CefRect GetWorkArea() = 0;
};
