// A button with a text and an optional image per state.
#pragma once

#include "platform/cef/cef_image.h"
#include "platform/cef/cef_string.h"
#include "platform/cef/views/cef_button.h"

class CefMenuButton;

class CefLabelButton : public CefButton {
 public:
  // `delegate` hears the button's presses through OnButtonPressed; a menu button is made with
  // CefMenuButton::CreateMenuButton instead.
  static CefRefPtr<CefLabelButton> CreateLabelButton(CefRefPtr<CefButtonDelegate> delegate,
                                                     const CefString& text);

  // CefMenuButton derives from CefLabelButton, so a label button may itself be a menu button.
  virtual CefRefPtr<CefMenuButton> AsMenuButton() = 0;
  virtual void SetText(const CefString& text) = 0;
  virtual CefString GetText() = 0;
  // Images are kept per cef_button_state_t, so one button can show a different image when normal,
  // hovered, pressed or disabled.
  virtual void SetImage(cef_button_state_t button_state, CefRefPtr<CefImage> image) = 0;
  virtual CefRefPtr<CefImage> GetImage(cef_button_state_t button_state) = 0;
  virtual void SetTextColor(cef_button_state_t for_state, cef_color_t color) = 0;
  virtual void SetEnabledTextColors(cef_color_t color) = 0;
  virtual void SetMinimumSize(const CefSize& size) = 0;
};
