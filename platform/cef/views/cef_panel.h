// A view that holds child views and places them with its layout (a fill layout by default).
#pragma once

#include <cstddef>

#include "platform/cef/views/cef_layout.h"
#include "platform/cef/views/cef_view.h"
#include "platform/cef/views/cef_view_delegate.h"

class CefPanelDelegate : public CefViewDelegate {};

class CefPanel : public CefView {
 public:
  static CefRefPtr<CefPanel> CreatePanel(CefRefPtr<CefPanelDelegate> delegate);

  virtual CefRefPtr<CefWindow> AsWindow() = 0;
  virtual CefRefPtr<CefFillLayout> SetToFillLayout() = 0;
  virtual CefRefPtr<CefBoxLayout> SetToBoxLayout(const CefBoxLayoutSettings& settings) = 0;
  virtual void Layout() = 0;
  virtual void AddChildView(CefRefPtr<CefView> view) = 0;
  virtual void AddChildViewAt(CefRefPtr<CefView> view, int index) = 0;
  virtual void RemoveChildView(CefRefPtr<CefView> view) = 0;
  virtual size_t GetChildViewCount() = 0;
  virtual CefRefPtr<CefView> GetChildViewAt(int index) = 0;
};
