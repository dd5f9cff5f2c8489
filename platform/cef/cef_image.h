// An image the engine hands out (such as a downloaded favicon), or one made from encoded pictures
// at several scale factors for the Views framework.
#pragma once

#include <cstddef>

#include "platform/cef/cef_base.h"

class CefImage : public virtual CefBaseRefCounted {
 public:
  // An empty image to add representations to.
  static CefRefPtr<CefImage> CreateImage();

  virtual bool IsEmpty() = 0;
  // In device-independent pixels.
  virtual size_t GetWidth() = 0;
  virtual size_t GetHeight() = 0;
  // Adds the representation for `scale_factor` from PNG or JPEG bytes; false when they do not
  // decode.
  virtual bool AddPNG(float scale_factor, const void* png_data, size_t png_data_size) = 0;
  virtual bool AddJPEG(float scale_factor, const void* jpeg_data, size_t jpeg_data_size) = 0;
};
