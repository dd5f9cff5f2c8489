// Controls of the simulated desktop's dialogs, regions, brushes and DPI for tests: what the
// simulated user does in a modal dialog box or the find dialog, and what was made.
#pragma once

#include <string>
#include <vector>

#include "platform/win/windows.h"

namespace win_sim {

// A modal dialog box shown with DialogBoxParamW.
struct ShownDialog {
  HINSTANCE instance;
  UINT resource;  // the dialog template's id
  HWND owner;
  INT_PTR result;  // what EndDialog gave, -1 when the procedure never ended it
};
std::vector<ShownDialog> ShownDialogs();
// The control id the simulated user presses in the next modal dialog boxes (default IDOK).
void SetDialogAnswer(int control_id);

// The find dialog (FindTextW) that is open for `owner`, or null.
HWND OpenFindDialog(HWND owner);
// The user presses "Find Next" with `text`: it is copied into the record's buffer, the flags become
// FR_FINDNEXT plus FR_DOWN and FR_MATCHCASE as given, and the registered find message is sent to
// the owner. False when no find dialog is open.
bool PressFindNext(HWND find_dialog, const std::wstring& text, bool down, bool match_case);
// The user closes the find dialog: FR_DIALOGTERM is sent to the owner, then the dialog goes.
bool CloseFindDialog(HWND find_dialog);

// The colour of a brush from CreateSolidBrush (0 for another handle).
COLORREF BrushColor(HBRUSH brush);
// Regions made and not deleted.
int LiveRegionCount();

// The process's DPI awareness as GetProcessDpiAwareness reports it (default
// PROCESS_DPI_UNAWARE, the state of a program without a manifest).
void SetProcessDpiAwareness(PROCESS_DPI_AWARENESS awareness);
// Windows on which EnableNonClientDpiScaling / EnableChildWindowDpiMessage took effect.
bool NonClientDpiScalingEnabled(HWND window);
bool ChildWindowDpiMessageEnabled(HWND window);

}  // namespace win_sim
