/*
 * Gives the engine's images their sizes without decoding any pixels. AddPNG and AddJPEG read width
 * and height from the file headers and store one representation per scale factor, under the
 * image's mutex. GetWidth and GetHeight report the first representation divided by its scale.
 * MakePngHeader builds bytes that DecodePngSize accepts, so tests can add PNG images.
 */
#include <cstdint>

#include "platform/cef/sim/image_sim.h"

namespace cef_sim {

namespace {

constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t BigEndian32(const unsigned char* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}

// Width and height from the signature and the IHDR chunk that must follow it.
bool DecodePngSize(const unsigned char* data, size_t size, size_t& width, size_t& height) {
  // 24 bytes reach the end of the height: signature at 0 to 7, chunk length at 8 to 11, chunk type
  // at 12 to 15, width at 16 to 19, height at 20 to 23.
  if (!data || size < 24) return false;
  for (size_t i = 0; i < sizeof(kPngSignature); ++i) {
    if (data[i] != kPngSignature[i]) return false;
  }
  if (std::string(reinterpret_cast<const char*>(data) + 12, 4) != "IHDR") return false;
  width = BigEndian32(data + 16);
  height = BigEndian32(data + 20);
  // A zero dimension counts as undecodable, so no empty representation is stored.
  return width > 0 && height > 0;
}

// Width and height from the first start-of-frame segment.
bool DecodeJpegSize(const unsigned char* data, size_t size, size_t& width, size_t& height) {
  if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  size_t pos = 2;
  // Walks segment by segment; every segment must start with 0xFF, or the data is rejected.
  while (pos + 4 <= size) {
    if (data[pos] != 0xFF) return false;
    const unsigned char marker = data[pos + 1];
    const size_t length = (size_t{data[pos + 2]} << 8) | data[pos + 3];
    // The length counts its own two bytes, so anything smaller is malformed; it also guarantees
    // the walk moves forward.
    if (length < 2) return false;
    const bool start_of_frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                                marker != 0xC8 && marker != 0xCC;
    if (start_of_frame) {
      // Needs the length, a precision byte, then height and width, each two bytes big-endian: pos
      // + 9 bytes in all.
      if (pos + 9 > size) return false;
      height = (size_t{data[pos + 5]} << 8) | data[pos + 6];
      width = (size_t{data[pos + 7]} << 8) | data[pos + 8];
      return width > 0 && height > 0;
    }
    // Skips the marker's two bytes plus the segment; a segment at 2 with length 16 puts the next
    // marker at 20.
    pos += 2 + length;
  }
  return false;
}

}  // namespace

SimImage::SimImage(size_t size) {
  // A size of 0 leaves the image empty.
  if (size > 0) representations_.push_back({1.0f, "png", size, size});
}

bool SimImage::IsEmpty() {
  std::lock_guard<std::mutex> lock(mutex_);
  return representations_.empty();
}

size_t SimImage::GetWidth() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (representations_.empty()) return 0;
  const ImageRepresentation& first = representations_.front();
  // The size in scale-independent units: 64 pixels at scale 2.0 report 32. Only the first
  // representation added counts.
  return static_cast<size_t>(static_cast<float>(first.pixel_width) / first.scale_factor);
}

size_t SimImage::GetHeight() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (representations_.empty()) return 0;
  const ImageRepresentation& first = representations_.front();
  return static_cast<size_t>(static_cast<float>(first.pixel_height) / first.scale_factor);
}

bool SimImage::AddPNG(float scale_factor, const void* png_data, size_t png_data_size) {
  ImageRepresentation representation{scale_factor, "png", 0, 0};
  if (!DecodePngSize(static_cast<const unsigned char*>(png_data), png_data_size,
                     representation.pixel_width, representation.pixel_height)) {
    return false;
  }
  return Add(representation);
}

bool SimImage::AddJPEG(float scale_factor, const void* jpeg_data, size_t jpeg_data_size) {
  ImageRepresentation representation{scale_factor, "jpeg", 0, 0};
  if (!DecodeJpegSize(static_cast<const unsigned char*>(jpeg_data), jpeg_data_size,
                      representation.pixel_width, representation.pixel_height)) {
    return false;
  }
  return Add(representation);
}

bool SimImage::Add(const ImageRepresentation& representation) {
  // Scales of zero or below would make GetWidth divide by zero or go negative.
  if (representation.scale_factor <= 0.0f) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const ImageRepresentation& existing : representations_) {
    // One representation per scale; a second PNG or JPEG at the same scale is refused, and the
    // first one stays.
    if (existing.scale_factor == representation.scale_factor) return false;
  }
  representations_.push_back(representation);
  return true;
}

std::vector<ImageRepresentation> SimImage::representations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return representations_;
}

std::vector<ImageRepresentation> ImageRepresentations(CefRefPtr<CefImage> image) {
  auto* sim = dynamic_cast<SimImage*>(image.get());
  // Images of any other class, and a null image, yield an empty list.
  return sim ? sim->representations() : std::vector<ImageRepresentation>();
}

std::string MakePngHeader(uint32_t width, uint32_t height) {
  std::string bytes(reinterpret_cast<const char*>(kPngSignature), sizeof(kPngSignature));
  // The IHDR chunk's length, then its type, as DecodePngSize checks at offset 12.
  bytes += std::string("\0\0\0\x0D", 4) + "IHDR";
  for (uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
  }
  // The IHDR's remaining fields; DecodePngSize reads none of them.
  bytes += std::string("\x08\x06\0\0\0", 5);
  return bytes;
}

}  // namespace cef_sim

CefRefPtr<CefImage> CefImage::CreateImage() { return new cef_sim::SimImage(); }
