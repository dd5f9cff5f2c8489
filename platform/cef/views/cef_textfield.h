// A one-line text entry.
#pragma once

#include "platform/cef/cef_handler_types.h"
#include "platform/cef/cef_string.h"
#include "platform/cef/views/cef_view.h"
#include "platform/cef/views/cef_view_delegate.h"

class CefTextfield;

// The default OnKeyEvent returns false, so without an override the delegate handles no key.
class CefTextfieldDelegate : public CefViewDelegate {
 public:
  // True when the delegate handled the key.
  virtual bool OnKeyEvent(CefRefPtr<CefTextfield> /*textfield*/, const CefKeyEvent& /*event*/) {
    return false;
  }
};

class CefTextfield : public CefView {
 public:
  // `delegate` is offered the textfield's key events through OnKeyEvent.
  static CefRefPtr<CefTextfield> CreateTextfield(CefRefPtr<CefTextfieldDelegate> delegate);

  virtual void SetText(const CefString& text) = 0;
  virtual CefString GetText() = 0;
  // The colour is a cef_color_t.
  virtual void SetTextColor(cef_color_t color) = 0;
};
