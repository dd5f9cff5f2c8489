// The system clipboard.
#pragma once

#include "platform/win/windef.h"

// Opens the clipboard for the calling thread, with `new_owner` as the owner that EmptyClipboard
// gives it. FALSE with ERROR_ACCESS_DENIED while another thread or program has it open.
BOOL OpenClipboard(HWND new_owner);
// Needs the clipboard open by the calling thread (else FALSE, ERROR_CLIPBOARD_NOT_OPEN). Frees the
// content and makes the window given to OpenClipboard its owner.
BOOL EmptyClipboard();
BOOL CloseClipboard();
