// A view of the engine's Views framework: a rectangle in a tree of views inside a window. All of
// its methods run on the UI thread.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_types.h"

class CefBrowserView;
class CefButton;
class CefPanel;
class CefTextfield;
class CefViewDelegate;
class CefWindow;

class CefView : public virtual CefBaseRefCounted {
 public:
  // The view as one of its kinds, or null.
  virtual CefRefPtr<CefBrowserView> AsBrowserView() = 0;
  virtual CefRefPtr<CefButton> AsButton() = 0;
  virtual CefRefPtr<CefPanel> AsPanel() = 0;
  virtual CefRefPtr<CefTextfield> AsTextfield() = 0;

  virtual CefRefPtr<CefViewDelegate> GetDelegate() = 0;
  virtual bool IsValid() = 0;
  virtual bool IsAttached() = 0;
  virtual CefRefPtr<CefWindow> GetWindow() = 0;
  virtual int GetID() = 0;
  virtual void SetID(int id) = 0;
  virtual void SetGroupID(int group_id) = 0;
  // This view, or the first descendant with that id, or null.
  virtual CefRefPtr<CefView> GetViewForID(int id) = 0;

  // Relative to the parent view (a window: to the screen).
  virtual void SetBounds(const CefRect& bounds) = 0;
  virtual CefRect GetBounds() = 0;
  virtual CefRect GetBoundsInScreen() = 0;
  virtual void SetSize(const CefSize& size) = 0;
  virtual CefSize GetSize() = 0;
  virtual void SetPosition(const CefPoint& position) = 0;
  virtual CefSize GetPreferredSize() = 0;
  virtual void SizeToPreferredSize() = 0;
  virtual CefSize GetMinimumSize() = 0;
  virtual void InvalidateLayout() = 0;

  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsEnabled() = 0;
  virtual void SetFocusable(bool focusable) = 0;
  virtual bool IsFocusable() = 0;
  virtual void RequestFocus() = 0;
  virtual bool HasFocus() = 0;
  virtual void SetBackgroundColor(cef_color_t color) = 0;

  // In place: from this view's coordinates to its window's, and from the screen to this view's.
  virtual bool ConvertPointToWindow(CefPoint& point) = 0;
  virtual bool ConvertPointFromScreen(CefPoint& point) = 0;
};
