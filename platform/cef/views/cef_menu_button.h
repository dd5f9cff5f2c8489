// A label button that opens a menu when pressed.
#pragma once

#include "platform/cef/views/cef_label_button.h"

class CefMenuButton;

// Keeps the button in its pressed state while it is held.
class CefMenuButtonPressedLock : public virtual CefBaseRefCounted {};

class CefMenuButtonDelegate : public CefButtonDelegate {
 public:
  // `screen_point` is where the menu would open by default.
  virtual void OnMenuButtonPressed(CefRefPtr<CefMenuButton> menu_button,
                                   const CefPoint& screen_point,
                                   CefRefPtr<CefMenuButtonPressedLock> button_pressed_lock) = 0;
  // Menu buttons report presses through OnMenuButtonPressed only.
  void OnButtonPressed(CefRefPtr<CefButton> /*button*/) override {}
};

class CefMenuButton : public CefLabelButton {
 public:
  static CefRefPtr<CefMenuButton> CreateMenuButton(CefRefPtr<CefMenuButtonDelegate> delegate,
                                                   const CefString& text);
  // Presses the button as a click would (the delegate shows the menu).
  virtual void TriggerMenu() = 0;
};
