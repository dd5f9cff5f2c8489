// A view floating over a window's contents, docked to a corner or placed freely.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_types.h"
#include "platform/cef/views/cef_layout.h"

class CefView;
class CefWindow;

typedef enum {
  CEF_DOCKING_MODE_TOP_LEFT = 1,
  CEF_DOCKING_MODE_TOP_RIGHT,
  CEF_DOCKING_MODE_BOTTOM_LEFT,
  CEF_DOCKING_MODE_BOTTOM_RIGHT,
  CEF_DOCKING_MODE_CUSTOM,
} cef_docking_mode_t;

class CefOverlayController : public virtual CefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual CefRefPtr<CefView> GetContentsView() = 0;
  virtual CefRefPtr<CefWindow> GetWindow() = 0;
  virtual cef_docking_mode_t GetDockingMode() = 0;
  // Removes the overlay and its view from the window; the controller is then invalid.
  virtual void Destroy() = 0;
  // In the window's coordinates.
  virtual void SetBounds(const CefRect& bounds) = 0;
  virtual CefRect GetBounds() = 0;
  virtual void SetSize(const CefSize& size) = 0;
  virtual CefSize GetSize() = 0;
  virtual void SizeToPreferredSize() = 0;
  // Distance from the docked corner's edges.
  virtual void SetInsets(const CefInsets& insets) = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() = 0;
};
