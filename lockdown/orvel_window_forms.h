// The form each root window's top-level window takes on the desktop: the test's window and the
// windows the program opens beside it (a link opened in a new tab, the certificate information),
// with single-window mode on and off. A plain decision; the screen manager applies it.
#pragma once

#include "platform/win/windows.h"

namespace orvel_window_forms {

// Where a form puts its window.
enum class Placement {
  // From the primary screen's top-left corner, the screen's size.
  kCoverScreen,
  // A 1024 x 768 client area at the screen's top-left corner; the frame lies outside the screen.
  kNormalClientArea,
};

struct WindowForm {
  DWORD style;
  Placement placement;
};

// The form of the test's window (`main_window`) or of another root window's while single-window
// mode is on or off. On, both cover the screen: the test's window without caption or frame,
// another with a caption whose only button is close, so that the student can go back to the
// test. Off, every window is the ordinary captioned 1024 x 768 window.
WindowForm DecideWindowForm(bool main_window, bool single_window);

// True for the style of a form that covers the screen, whatever state the system added to it
// (maximised, minimised, hidden): these alone are pop-ups. Not the ordinary window's, nor the
// captioned maximised window's the updater gets.
bool IsCoverScreenForm(DWORD style);

}  // namespace orvel_window_forms
