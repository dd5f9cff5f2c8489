// How a panel places its children: filling it with each child, or in a row or column.
#pragma once

#include "platform/cef/cef_base.h"

class CefView;

typedef enum {
  CEF_AXIS_ALIGNMENT_START,
  CEF_AXIS_ALIGNMENT_CENTER,
  CEF_AXIS_ALIGNMENT_END,
  CEF_AXIS_ALIGNMENT_STRETCH,
} cef_axis_alignment_t;

struct CefInsets {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  CefInsets() = default;
  CefInsets(int top, int left, int bottom, int right)
      : top(top), left(left), bottom(bottom), right(right) {}
};

struct CefBoxLayoutSettings {
  int horizontal = 0;  // a row when non-zero, else a column
  int inside_border_horizontal_spacing = 0;
  int inside_border_vertical_spacing = 0;
  CefInsets inside_border_insets;
  int between_child_spacing = 0;
  cef_axis_alignment_t main_axis_alignment = CEF_AXIS_ALIGNMENT_START;
  cef_axis_alignment_t cross_axis_alignment = CEF_AXIS_ALIGNMENT_START;
  int minimum_cross_axis_size = 0;
  int default_flex = 0;
};

class CefBoxLayout;

class CefLayout : public virtual CefBaseRefCounted {
 public:
  virtual CefRefPtr<CefBoxLayout> AsBoxLayout() = 0;
  virtual bool IsValid() = 0;
};

class CefBoxLayout : public CefLayout {
 public:
  // The child's share of the free space along the main axis (0: its preferred size only).
  virtual void SetFlexForView(CefRefPtr<CefView> view, int flex) = 0;
};

class CefFillLayout : public CefLayout {};
