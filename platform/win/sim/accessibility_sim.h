// Controls of the simulated Active Accessibility, for tests: the events windows raised and the
// strings and objects still handed out.
#pragma once

#include <vector>

#include "platform/win/windows.h"

namespace win_sim {

struct WinEvent {
  DWORD event;
  HWND hwnd;
  LONG object_id;
  LONG child_id;
};
// Every NotifyWinEvent, in order.
std::vector<WinEvent> WinEvents();
// BSTRs allocated and not yet freed.
int OutstandingStrings();
// Objects handed out by LresultFromObject that no client took back yet.
int PendingObjectResults();

}  // namespace win_sim
