// Software frames as the engine paints them (BGRA, top row first) with every pixel telling its
// frame and place apart, and checks of uploaded pixels against them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/cef/cef_types.h"

namespace orvel_test {

struct Frame {
  int width;
  int height;
  std::vector<uint8_t> bytes;
  const void* data() const { return bytes.data(); }
};

inline Frame MakeFrame(int width, int height, uint8_t seed) {
  Frame frame{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &frame.bytes[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = static_cast<uint8_t>(x + seed);
      p[1] = static_cast<uint8_t>(y * 3 + seed);
      p[2] = static_cast<uint8_t>((x >> 8) + (y >> 8) * 7 + seed * 5);
      p[3] = seed;
    }
  }
  return frame;
}

// The pixels of `frame` at (x, y) equal the texture's at (x + dx, y + dy), over the rectangle
// given in frame coordinates.
inline ::testing::AssertionResult SamePixels(const std::vector<uint8_t>& texture, int texture_width,
                                             const Frame& frame, const CefRect& rect, int dx = 0,
                                             int dy = 0) {
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    for (int x = rect.x; x < rect.x + rect.width; ++x) {
      const uint8_t* want = &frame.bytes[(static_cast<size_t>(y) * frame.width + x) * 4];
      const uint8_t* got =
          &texture[(static_cast<size_t>(y + dy) * texture_width + (x + dx)) * 4];
      for (int k = 0; k < 4; ++k) {
        if (want[k] != got[k]) {
          return ::testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << ") byte " << k << ": frame "
                 << int(want[k]) << ", texture " << int(got[k]);
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace orvel_test
