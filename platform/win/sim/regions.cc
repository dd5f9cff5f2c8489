// Regions (as point tests, enough for hit testing) and solid brushes.
#include <functional>
#include <map>
#include <mutex>

#include "platform/win/sim/desktop.h"
#include "platform/win/sim/dialogs_sim.h"
#include "platform/win/sim/sim_internal.h"

namespace {

using Contains = std::function<bool(int, int)>;

// Regions and brushes share the mutex and the handle counter, so a region and a brush never have
// the same handle.
std::mutex g_mutex;
// A region is only a point test; combining regions composes their tests.
std::map<HRGN, Contains> g_regions;
std::map<HBRUSH, COLORREF> g_brushes;
// The counter is advanced by 0x10 before use, so the first handle is 0x0B0B0010.
std::uintptr_t g_next_handle = 0x0B0B0000;

// RectTest(0, 0, 10, 10) holds (0, 0) and (9, 9) but not (10, 0) or (0, 10).
Contains RectTest(int left, int top, int right, int bottom) {
  // Rectangles include their left and top edges, not their right and bottom ones.
  return [=](int x, int y) { return x >= left && x < right && y >= top && y < bottom; };
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  std::lock_guard<std::mutex> lock(g_mutex);
  HRGN region = reinterpret_cast<HRGN>(g_next_handle += 0x10);
  g_regions[region] = RectTest(left, top, right, bottom);
  return region;
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_regions.find(region);
  if (it == g_regions.end()) return FALSE;
  it->second = RectTest(left, top, right, bottom);
  return TRUE;
}

int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto dest = g_regions.find(destination);
  auto a = g_regions.find(source1);
  // destination and source1 must exist for every mode; source2 is looked up only when the mode
  // needs it.
  if (dest == g_regions.end() || a == g_regions.end()) return RGN_ERROR;
  // The tests are copied, so the destination may also be a source, and later changes to a source
  // leave the result as it was.
  const Contains first = a->second;
  if (mode == RGN_COPY) {
    dest->second = first;
    return COMPLEXREGION;
  }
  auto b = g_regions.find(source2);
  if (b == g_regions.end()) return RGN_ERROR;
  const Contains second = b->second;
  switch (mode) {
    case RGN_AND: dest->second = [=](int x, int y) { return first(x, y) && second(x, y); }; break;
    case RGN_OR: dest->second = [=](int x, int y) { return first(x, y) || second(x, y); }; break;
    case RGN_XOR: dest->second = [=](int x, int y) { return first(x, y) != second(x, y); }; break;
    case RGN_DIFF: dest->second = [=](int x, int y) { return first(x, y) && !second(x, y); }; break;
    default: return RGN_ERROR;
  }
  // The shape's kind is not computed: callers here only test points.
  return COMPLEXREGION;
}

// The test is copied under the lock and evaluated after it is released.
BOOL PtInRegion(HRGN region, int x, int y) {
  Contains contains;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_regions.find(region);
    if (it == g_regions.end()) return FALSE;
    contains = it->second;
  }
  return contains(x, y) ? TRUE : FALSE;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  std::lock_guard<std::mutex> lock(g_mutex);
  HBRUSH brush = reinterpret_cast<HBRUSH>(g_next_handle += 0x10);
  g_brushes[brush] = color;
  return brush;
}

namespace win_sim {

COLORREF BrushColor(HBRUSH brush) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_brushes.find(brush);
  // An unknown brush gives color 0.
  return it == g_brushes.end() ? 0 : it->second;
}

int LiveRegionCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return static_cast<int>(g_regions.size());
}

namespace internal {

bool DeleteRegionOrBrush(HGDIOBJ object) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Handles are unique across both maps, so at most one erase removes anything.
  return g_regions.erase(reinterpret_cast<HRGN>(object)) > 0 ||
         g_brushes.erase(reinterpret_cast<HBRUSH>(object)) > 0;
}

void ResetRegions() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_regions.clear();
  g_brushes.clear();
}

}  // namespace internal
}  // namespace win_sim
