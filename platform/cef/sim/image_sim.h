// The simulated engine's images: representations per scale factor decoded from PNG or JPEG
// headers (the pixels are not decoded). Tests read what an image holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cef/cef_image.h"

namespace cef_sim {

struct ImageRepresentation {
  float scale_factor = 1.0f;
  std::string format;  // "png" or "jpeg"
  size_t pixel_width = 0;
  size_t pixel_height = 0;
};

class SimImage : public CefImage {
 public:
  SimImage() = default;
  // A decoded square image (a downloaded favicon).
  explicit SimImage(size_t size);

  bool IsEmpty() override;
  size_t GetWidth() override;
  size_t GetHeight() override;
  bool AddPNG(float scale_factor, const void* png_data, size_t png_data_size) override;
  bool AddJPEG(float scale_factor, const void* jpeg_data, size_t jpeg_data_size) override;

  std::vector<ImageRepresentation> representations() const;

 private:
  bool Add(const ImageRepresentation& representation);

  mutable std::mutex mutex_;
  std::vector<ImageRepresentation> representations_;
  IMPLEMENT_REFCOUNTING(SimImage);
};

// The representations of an image made by the engine (empty for any other image).
std::vector<ImageRepresentation> ImageRepresentations(CefRefPtr<CefImage> image);

// The smallest PNG header the stand-in decodes: signature and IHDR chunk of that size.
std::string MakePngHeader(uint32_t width, uint32_t height);

}  // namespace cef_sim
