// Keyboard event callbacks of a browser, on the UI thread.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_handler_types.h"

class CefKeyboardHandler : public virtual CefBaseRefCounted {
 public:
  // Before the page sees a key. True consumes it; setting `*is_keyboard_shortcut` lets the page
  // see it first and OnKeyEvent follow.
  virtual bool OnPreKeyEvent(CefRefPtr<CefBrowser> /*browser*/, const CefKeyEvent& /*event*/,
                             CefEventHandle /*os_event*/, bool* /*is_keyboard_shortcut*/) {
    return false;
  }
  // After the page did not handle a key. True consumes it.
  virtual bool OnKeyEvent(CefRefPtr<CefBrowser> /*browser*/, const CefKeyEvent& /*event*/,
                          CefEventHandle /*os_event*/) {
    return false;
  }
};
