/*
 * Runs the modal About dialog from the code module's dialog resource, closing it with the id of OK
 * or Cancel.
 */
#include "shell/about_dialog_win.h"

#include "shell/util_win.h"

namespace client {

namespace {

constexpr WORD kAboutDialog = 103;

INT_PTR CALLBACK AboutWndProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // TRUE lets the system set the default focus.
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        // This id becomes the return value of DialogBoxParamW.
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
      }
      break;
    default:
      break;
  }
  // FALSE leaves the message to the default dialog handling.
  return FALSE;
}

}  // namespace

void ShowAboutDialog(HWND owner) {
  DialogBoxParamW(GetCodeModuleHandle(), MAKEINTRESOURCEW(kAboutDialog), owner, AboutWndProc, 0);
}

}  // namespace client
