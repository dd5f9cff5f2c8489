// The form of each root window, by role and mode: only the test's window goes without a close
// button, and only while single-window mode is on; the forms that cover the screen are told from
// their style.
#include <gtest/gtest.h>

#include "lockdown/orvel_window_forms.h"

namespace {

using orvel_window_forms::DecideWindowForm;
using orvel_window_forms::Placement;

TEST(WindowFormsTest, OnlyTheTestsWindowGoesWithoutCloseButtonAndOnlyInSingleWindowMode) {
  const struct {
    bool main_window;
    bool single_window;
    DWORD style;
    Placement placement;
  } cases[] = {
      // A visible pop-up over the screen; the test's without caption or frame.
      {true, true, 0x96080000, Placement::kCoverScreen},
      // The same with a caption whose only button is close.
      {false, true, 0x96C80000, Placement::kCoverScreen},
      // The ordinary captioned window, for both.
      {true, false, 0x10CF0000, Placement::kNormalClientArea},
      {false, false, 0x10CF0000, Placement::kNormalClientArea},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "main " << c.main_window << ", single " << c.single_window);
    const orvel_window_forms::WindowForm form = DecideWindowForm(c.main_window, c.single_window);
    EXPECT_EQ(form.style, c.style);
    EXPECT_EQ(form.placement, c.placement);
    const bool close_button = (form.style & (WS_CAPTION | WS_SYSMENU)) == (WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(close_button, !(c.main_window && c.single_window));
  }
}

// The forms that cover the screen are told from their style, in whatever state the system put the
// window; the ordinary window and the updater's captioned maximised one are not among them.
TEST(WindowFormsTest, TheFormsThatCoverTheScreenAreToldFromTheirStyle) {
  for (const bool main_window : {true, false}) {
    for (const bool single_window : {true, false}) {
      const orvel_window_forms::WindowForm form = DecideWindowForm(main_window, single_window);
      const bool covers = form.placement == Placement::kCoverScreen;
      for (const DWORD state : {DWORD{0}, WS_MAXIMIZE, WS_MINIMIZE}) {
        SCOPED_TRACE(::testing::Message() << "main " << main_window << ", single "
                                          << single_window << ", state " << state);
        EXPECT_EQ(orvel_window_forms::IsCoverScreenForm(form.style | state), covers);
      }
    }
  }
  constexpr DWORD kCaptionedMaximized = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MAXIMIZE;
  EXPECT_FALSE(orvel_window_forms::IsCoverScreenForm(kCaptionedMaximized));
}

}  // namespace
