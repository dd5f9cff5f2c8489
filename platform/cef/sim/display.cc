// Displays of the simulated engine: the simulated desktop's monitors. All of them have the
// screen's DPI, so screen coordinates are device pixels divided by one scale factor.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/cef/views/cef_display.h"
#include "platform/win/windows.h"

namespace {

// Reads the desktop's DPI on every call, so a DPI change shows at once. 96 DPI is scale 1, so 144
// DPI gives 1.5. A reading of zero or less falls back to 1.
float ScaleFactor() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi / 96.0f : 1.0f;
}

// std::lround rounds halves away from zero: 3 * 1.5 = 4.5 becomes 5.
int Scaled(int value, float factor) { return static_cast<int>(std::lround(value * factor)); }

// Each field is rounded on its own rather than from the scaled edges. For example, (10, 10, 101,
// 50) at 1.5 becomes (15, 15, 152, 75).
CefRect Scale(const CefRect& rect, float factor) {
  return CefRect(Scaled(rect.x, factor), Scaled(rect.y, factor), Scaled(rect.width, factor),
                 Scaled(rect.height, factor));
}

// RECT holds exclusive right and bottom edges, and CefRect wants a width and height, so (0, 0,
// 1920, 1080) becomes width 1920 and height 1080.
CefRect FromRECT(const RECT& r) { return CefRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

class SimDisplay : public CefDisplay {
 public:
  SimDisplay(HMONITOR monitor, const MONITORINFO& info)
      : monitor_(monitor), bounds_(FromRECT(info.rcMonitor)), work_(FromRECT(info.rcWork)) {}

  // The monitor handle itself serves as the identifier, so two display objects for the same
  // monitor report the same ID.
  int64_t GetID() override { return static_cast<int64_t>(reinterpret_cast<intptr_t>(monitor_)); }
  float GetDeviceScaleFactor() override { return ScaleFactor(); }
  // Bounds are stored in device pixels and divided by the current scale factor on each call. A
  // monitor 2880 pixels wide at 144 DPI therefore reports a width of 1920.
  CefRect GetBounds() override { return Scale(bounds_, 1.0f / ScaleFactor()); }
  CefRect GetWorkArea() override { return Scale(work_, 1.0f / ScaleFactor()); }

 private:
  const HMONITOR monitor_;
  const CefRect bounds_;  // device pixels
  const CefRect work_;

  IMPLEMENT_REFCOUNTING(SimDisplay);
};

struct Found {
  HMONITOR monitor;
  MONITORINFO info;
};

// Callback for EnumDisplayMonitors. A monitor whose info cannot be read is skipped, and returning
// TRUE keeps the enumeration going.
BOOL CALLBACK Collect(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info)) reinterpret_cast<std::vector<Found>*>(data)->push_back({monitor, info});
  return TRUE;
}

// The intersection area is computed in long long so the product cannot overflow int. Rectangles
// that only touch or lie apart give 0.
long long Overlap(const CefRect& a, const RECT& b) {
  const long long w = std::min<long long>(a.x + a.width, b.right) - std::max<long long>(a.x, b.left);
  const long long h = std::min<long long>(a.y + a.height, b.bottom) - std::max<long long>(a.y, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance from the centre of `a` to the nearest pixel of `b`, whose right and bottom
// edges are exclusive, hence the +1. A centre x of 2000 against b.right 1920 gives dx = 81. The
// result is 0 when the centre lies inside.
long long DistanceSquared(const CefRect& a, const RECT& b) {
  const long long cx = a.x + a.width / 2;
  const long long cy = a.y + a.height / 2;
  const long long dx = cx < b.left ? b.left - cx : (cx >= b.right ? cx - b.right + 1 : 0);
  const long long dy = cy < b.top ? b.top - cy : (cy >= b.bottom ? cy - b.bottom + 1 : 0);
  return dx * dx + dy * dy;
}

}  // namespace

CefRefPtr<CefDisplay> CefDisplay::GetPrimaryDisplay() {
  const POINT origin = {0, 0};
  // The primary monitor contains the origin; MONITOR_DEFAULTTOPRIMARY still yields it if no
  // monitor does.
  HMONITOR monitor = MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info)) return nullptr;
  return new SimDisplay(monitor, info);
}

CefRefPtr<CefDisplay> CefDisplay::GetDisplayMatchingBounds(const CefRect& bounds,
                                                           bool input_pixel_coords) {
  // Monitor rectangles are in device pixels, so DIP input is converted first.
  const CefRect pixels = input_pixel_coords ? bounds : ConvertScreenRectToPixels(bounds);
  std::vector<Found> monitors;
  EnumDisplayMonitors(nullptr, nullptr, Collect, reinterpret_cast<LPARAM>(&monitors));
  if (monitors.empty()) return nullptr;
  const Found* best = &monitors.front();
  // Starting at -1 lets the first monitor win even with zero overlap, so `best` is always set. A
  // strictly larger overlap replaces it, so ties keep the earlier monitor.
  long long best_overlap = -1;
  for (const Found& m : monitors) {
    const long long overlap = Overlap(pixels, m.info.rcMonitor);
    if (overlap > best_overlap) {
      best = &m;
      best_overlap = overlap;
    }
  }
  // No monitor overlaps the rectangle, so the nearest one by centre distance is chosen instead.
  // Ties keep the earlier monitor.
  if (best_overlap == 0) {
    long long best_distance = -1;
    for (const Found& m : monitors) {
      const long long distance = DistanceSquared(pixels, m.info.rcMonitor);
      if (best_distance < 0 || distance < best_distance) {
        best = &m;
        best_distance = distance;
      }
    }
  }
  return new SimDisplay(best->monitor, best->info);
}

// DIPs are multiplied by the scale factor; the reverse conversion below divides by it.
CefRect CefDisplay::ConvertScreenRectToPixels(const CefRect& rect) {
  return Scale(rect, ScaleFactor());
}

CefRect CefDisplay::ConvertScreenRectFromPixels(const CefRect& rect) {
  return Scale(rect, 1.0f / ScaleFactor());
}
