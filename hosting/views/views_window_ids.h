// The Views window's view ids and command ids, shared by its files.
#pragma once

namespace client::views_window_ids {

// View ids.
constexpr int kWindowId = 1;
constexpr int kBrowserViewId = 2;
constexpr int kBackButtonId = 3;
constexpr int kForwardButtonId = 4;
constexpr int kStopButtonId = 5;
constexpr int kReloadButtonId = 6;
constexpr int kUrlBarId = 7;
constexpr int kMenuButtonId = 8;
constexpr int kTopMenuFirstId = 9;

// Commands.
constexpr int kExitCommand = 32500;
constexpr int kFirstTestCommand = 32700;
constexpr int kLastTestCommand = 32718;

}  // namespace client::views_window_ids
