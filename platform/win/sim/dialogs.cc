// Modal dialog boxes and the common find dialog, answered by the simulated user.
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/win/commdlg.h"
#include "platform/win/sim/desktop.h"
#include "platform/win/sim/dialogs_sim.h"
#include "platform/win/sim/sim_internal.h"

using namespace win_sim::internal;

namespace {

constexpr wchar_t kDialogClass[] = L"#32770";

std::mutex g_mutex;
std::vector<win_sim::ShownDialog> g_shown;
// The control id sent as WM_COMMAND to each modal dialog box that WM_INITDIALOG did not already
// end.
int g_answer = IDOK;
// Dialogs whose procedure called EndDialog, with their result.
std::map<HWND, INT_PTR> g_ended;
// Open find dialogs: the record each one reports through and its owner.
struct FindDialog {
  FINDREPLACEW* record;
  HWND owner;
};
std::map<HWND, FindDialog> g_find_dialogs;

// Reports whether EndDialog was called for the dialog; the result is -1 when it was not.
INT_PTR Ended(HWND dialog, bool* ended) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_ended.find(dialog);
  *ended = it != g_ended.end();
  return *ended ? it->second : -1;
}

}  // namespace

// Runs the whole dialog synchronously: WM_INITDIALOG first, then, unless the procedure already
// called EndDialog, one WM_COMMAND carrying the answer in its low word. The procedure is called
// without g_mutex held, because EndDialog takes that lock.
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC procedure,
                        LPARAM init_param) {
  if (!procedure || (owner && !IsWindow(owner))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // Named templates are recorded with resource 0; only integer ids keep their value.
  const UINT resource =
      IS_INTRESOURCE(template_name) ? static_cast<UINT>(reinterpret_cast<ULONG_PTR>(template_name)) : 0;
  HWND dialog = CreateWindowExW(WS_EX_DLGMODALFRAME, kDialogClass, L"", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                CW_USEDEFAULT, CW_USEDEFAULT, 300, 200, owner, nullptr, instance, nullptr);
  if (!dialog) return -1;
  // The owner is disabled while the dialog is shown, as a modal dialog box does.
  const bool owner_was_enabled = owner && IsWindowEnabled(owner);
  // Only an owner that was enabled is disabled and later re-enabled, so an owner that was already
  // disabled stays disabled.
  if (owner_was_enabled) EnableWindow(owner, FALSE);
  int answer;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    answer = g_answer;
  }
  procedure(dialog, WM_INITDIALOG, 0, init_param);
  bool ended = false;
  INT_PTR result = Ended(dialog, &ended);
  if (!ended) {
    procedure(dialog, WM_COMMAND, MAKEWPARAM(answer, 0), 0);
    result = Ended(dialog, &ended);
  }
  if (owner_was_enabled) EnableWindow(owner, TRUE);
  DestroyWindow(dialog);
  // The ended entry is dropped so a later window that reuses the handle does not inherit the
  // result.
  std::lock_guard<std::mutex> lock(g_mutex);
  g_ended.erase(dialog);
  g_shown.push_back(win_sim::ShownDialog{instance, resource, owner, result});
  return result;
}

// Only records the result. DialogBoxParamW reads it after the procedure returns and then destroys
// the window.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  g_ended[dialog] = result;
  return TRUE;
}

HWND FindTextW(LPFINDREPLACEW record) {
  // The record must stay valid while the dialog is open; the buffer holds at least 80 bytes.
  if (!record || record->lStructSize != sizeof(FINDREPLACEW) || !IsWindow(record->hwndOwner) ||
      !record->lpstrFindWhat || record->wFindWhatLen < 80) {
    return nullptr;
  }
  HWND dialog = CreateWindowExW(0, kDialogClass, L"Find", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                                CW_USEDEFAULT, CW_USEDEFAULT, 350, 120, record->hwndOwner, nullptr,
                                record->hInstance, nullptr);
  if (!dialog) return nullptr;
  std::lock_guard<std::mutex> lock(g_mutex);
  // The record is kept by pointer, so PressFindNext and CloseFindDialog write straight into the
  // caller's structure and buffer.
  g_find_dialogs[dialog] = FindDialog{record, record->hwndOwner};
  return dialog;
}

namespace win_sim {

std::vector<ShownDialog> ShownDialogs() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_shown;
}

void SetDialogAnswer(int control_id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_answer = control_id;
}

HWND OpenFindDialog(HWND owner) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // When several find dialogs share an owner, the one that comes first in the map's handle order
  // is returned.
  for (const auto& [dialog, find] : g_find_dialogs) {
    if (find.owner == owner && IsWindow(dialog)) return dialog;
  }
  return nullptr;
}

bool PressFindNext(HWND find_dialog, const std::wstring& text, bool down, bool match_case) {
  FINDREPLACEW* record;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_find_dialogs.find(find_dialog);
    if (it == g_find_dialogs.end() || !IsWindow(find_dialog)) return false;
    record = it->second.record;
  }
  // wFindWhatLen is in bytes. An 80-byte buffer holds 40 characters, so at most 39 are copied and
  // the 40th holds the terminator; longer text is cut.
  const size_t capacity = record->wFindWhatLen / sizeof(WCHAR);
  const size_t count = std::min(text.size(), capacity - 1);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count), record->lpstrFindWhat);
  record->lpstrFindWhat[count] = L'\0';
  // Other flags the caller set survive; only direction, case and termination are replaced.
  record->Flags = (record->Flags & ~(FR_DOWN | FR_MATCHCASE | FR_DIALOGTERM)) | FR_FINDNEXT |
                  (down ? FR_DOWN : 0) | (match_case ? FR_MATCHCASE : 0);
  // The lock is already released, so the owner's handler may call back into these functions.
  SendMessageW(record->hwndOwner, RegisterWindowMessageW(L"commdlg_FindReplace"), 0,
               reinterpret_cast<LPARAM>(record));
  return true;
}

bool CloseFindDialog(HWND find_dialog) {
  FINDREPLACEW* record;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_find_dialogs.find(find_dialog);
    if (it == g_find_dialogs.end() || !IsWindow(find_dialog)) return false;
    record = it->second.record;
    // The dialog is removed before the owner is told, so OpenFindDialog reports no dialog while
    // the FR_DIALOGTERM message is handled.
    g_find_dialogs.erase(it);
  }
  record->Flags = (record->Flags & ~FR_FINDNEXT) | FR_DIALOGTERM;
  SendMessageW(record->hwndOwner, RegisterWindowMessageW(L"commdlg_FindReplace"), 0,
               reinterpret_cast<LPARAM>(record));
  DestroyWindow(find_dialog);
  return true;
}

namespace internal {
void ResetDialogs() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_shown.clear();
  g_answer = IDOK;
  g_ended.clear();
  g_find_dialogs.clear();
}
}  // namespace internal

}  // namespace win_sim
