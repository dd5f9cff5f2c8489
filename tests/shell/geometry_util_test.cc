#include <gtest/gtest.h>

#include "shell/geometry_util.h"

namespace {

TEST(ScaleTest, RoundsDownBothWays) {
  EXPECT_EQ(client::ScaleToLogical(5, 2.0f), 2);
  EXPECT_EQ(client::ScaleToLogical(-5, 2.0f), -3);
  EXPECT_EQ(client::ScaleToDevice(3, 1.5f), 4);
  EXPECT_EQ(client::ScaleToDevice(-3, 1.5f), -5);
  EXPECT_EQ(client::ScaleToLogical(CefRect(-5, 5, 301, 99), 2.0f), CefRect(-3, 2, 150, 49));
  EXPECT_EQ(client::ScaleToDevice(CefRect(1, -1, 10, 7), 1.25f), CefRect(1, -2, 12, 8));
  CefPoint point{7, -7};
  client::ScaleToLogical(point, 2.0f);
  EXPECT_EQ(point, (CefPoint{3, -4}));
}

struct ClampCase {
  CefRect display;
  CefRect window;
  CefRect expected;
};

TEST(ClampWindowBoundsTest, Table) {
  const ClampCase cases[] = {
      // Too narrow: grows to 100.
      {{0, 0, 800, 600}, {10, 10, 50, 50}, {10, 10, 100, 100}},
      // Wider than the display: exactly the display's width at its left edge.
      {{0, 0, 800, 600}, {100, 20, 1000, 200}, {0, 20, 800, 200}},
      // Left of and above a secondary display: moved onto it.
      {{1920, 0, 1280, 1024}, {0, -50, 400, 300}, {1920, 0, 400, 300}},
      // Past the bottom-right corner: moved back inside.
      {{0, 0, 800, 600}, {700, 550, 200, 100}, {600, 500, 200, 100}},
      // Already inside: unchanged.
      {{0, 0, 800, 600}, {10, 20, 300, 200}, {10, 20, 300, 200}},
  };
  for (const auto& c : cases) {
    CefRect window = c.window;
    client::ClampWindowBounds(c.display, window);
    EXPECT_EQ(window, c.expected) << c.window.x << "," << c.window.y << " " << c.window.width << "x"
                                  << c.window.height;
  }
}

}  // namespace
