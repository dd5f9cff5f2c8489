// A button, and the owner that hears it pressed.
#pragma once

#include "platform/cef/views/cef_view.h"
#include "platform/cef/views/cef_view_delegate.h"

// The visual states of a button; SetState and GetState use them, and the label button keeps its
// images and text colours per state.
typedef enum {
  CEF_BUTTON_STATE_NORMAL,
  CEF_BUTTON_STATE_HOVERED,
  CEF_BUTTON_STATE_PRESSED,
  CEF_BUTTON_STATE_DISABLED,
} cef_button_state_t;

class CefButton;
class CefLabelButton;

// CefMenuButtonDelegate overrides OnButtonPressed with an empty body, so owners of menu buttons
// hear presses only through OnMenuButtonPressed.
class CefButtonDelegate : public CefViewDelegate {
 public:
  virtual void OnButtonPressed(CefRefPtr<CefButton> button) = 0;
};

class CefButton : public CefView {
 public:
  virtual CefRefPtr<CefLabelButton> AsLabelButton() = 0;
  virtual void SetState(cef_button_state_t state) = 0;
  virtual cef_button_state_t GetState() = 0;
  virtual void SetInkDropEnabled(bool enabled) = 0;
};
