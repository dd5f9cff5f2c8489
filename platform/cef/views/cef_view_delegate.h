// The answers and notifications of a view's owner. Every method has the engine's default answer.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_types.h"

class CefView;

class CefViewDelegate : public virtual CefBaseRefCounted {
 public:
  // An empty size lets the view decide.
  virtual CefSize GetPreferredSize(CefRefPtr<CefView> /*view*/) { return CefSize(); }
  virtual CefSize GetMinimumSize(CefRefPtr<CefView> /*view*/) { return CefSize(); }
  // The view (or an ancestor) was added to (`added`) or removed from a window.
  virtual void OnWindowChanged(CefRefPtr<CefView> /*view*/, bool /*added*/) {}
  // The view's bounds were set by a layout.
  virtual void OnLayoutChanged(CefRefPtr<CefView> /*view*/, const CefRect& /*new_bounds*/) {}
  virtual void OnFocus(CefRefPtr<CefView> /*view*/) {}
  virtual void OnBlur(CefRefPtr<CefView> /*view*/) {}
  // The view's theme colours are to be applied again.
  virtual void OnThemeChanged(CefRefPtr<CefView> /*view*/) {}
};
