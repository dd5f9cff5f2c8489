// Off-screen rendering callbacks of a browser, and the types of its frames and input-method
// ranges. Its operations are declared as the system comes to use them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_types.h"
#include "platform/win/windef.h"

// The part of a windowless browser that a frame shows.
typedef enum {
  PET_VIEW = 0,
  PET_POPUP,
} cef_paint_element_type_t;

// A range of characters (or of anything else counted), [from, to).
struct CefRange {
  uint32_t from = 0;
  uint32_t to = 0;
  CefRange() = default;
  CefRange(uint32_t from, uint32_t to) : from(from), to(to) {}
  friend bool operator==(const CefRange&, const CefRange&) = default;
};

typedef enum {
  CEF_CUS_SOLID = 0,
  CEF_CUS_DOT,
  CEF_CUS_DASH,
  CEF_CUS_NONE,
} cef_composition_underline_style_t;

// How a range of an input-method composition is underlined.
struct cef_composition_underline_t {
  CefRange range;
  cef_color_t color = 0;
  cef_color_t background_color = 0;
  int thick = 0;
  cef_composition_underline_style_t style = CEF_CUS_SOLID;
};
using CefCompositionUnderline = cef_composition_underline_t;

// A frame painted on the GPU: the texture is shared with the client by handle.
struct CefAcceleratedPaintInfo {
  HANDLE shared_texture_handle = nullptr;
};

class CefBrowser;

class CefRenderHandler : public virtual CefBaseRefCounted {
 public:
  typedef cef_paint_element_type_t PaintElementType;
  typedef std::vector<CefRect> RectList;
};
