// A monitor as the Views framework sees it, in screen coordinates.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_types.h"

class CefDisplay : public virtual CefBaseRefCounted {
 public:
  // The display that the rectangle overlaps most (screen coordinates unless
  // `input_pixel_coords`).
  static CefRefPtr<CefDisplay> GetDisplayMatchingBounds(const CefRect& bounds,
                                                        bool input_pixel_coords);

  // The display without the task bar.
  virtual CefRect GetWorkArea() = 0;
};
