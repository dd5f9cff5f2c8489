// The modal About dialog of a root window with controls.
#pragma once

#include "platform/win/windows.h"

namespace client {

// Shows the dialog (resource 103) owned by `owner` until OK or Cancel ends it.
void ShowAboutDialog(HWND owner);

}  // namespace client
