#include "lockdown/orvel_window_forms.h"

namespace orvel_window_forms {

namespace {

constexpr DWORD kFullScreenStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// The test's window: no caption and no frame, so nothing on it closes, moves or minimises it.
constexpr DWORD kMainSingleWindowStyle = kFullScreenStyle | WS_SYSMENU;
// A dialog box's frame: a caption whose only button is close. Without minimise and maximise boxes
// and without a sizing frame, the caption's other ways out of full screen (dragging it, its system
// menu's Move) are commands that a root window refuses in single-window mode.
constexpr DWORD kSecondSingleWindowStyle = kFullScreenStyle | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kNormalWindowStyle = WS_VISIBLE | WS_OVERLAPPEDWINDOW;

}  // namespace

WindowForm DecideWindowForm(bool main_window, bool single_window) {
  if (!single_window) return {kNormalWindowStyle, Placement::kNormalClientArea};
  return {main_window ? kMainSingleWindowStyle : kSecondSingleWindowStyle, Placement::kCoverScreen};
}

bool IsCoverScreenForm(DWORD style) { return (style & WS_POPUP) != 0; }

}  // namespace orvel_window_forms
