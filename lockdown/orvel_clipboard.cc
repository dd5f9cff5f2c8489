/*
 * Empties the system clipboard in one open, empty and close sequence, logging each failing step
 * with its system error.
 */
#include "lockdown/orvel_clipboard.h"

#include "platform/cef/cef_logging.h"
#include "platform/win/clipboard.h"
#include "platform/win/errhandlingapi.h"

bool ClearClipboard(bool /*unused*/) {
  // A null owner opens the clipboard without tying it to a window.
  if (!OpenClipboard(nullptr)) {
    LOG(INFO) << "ClearClipboard: the clipboard is held by another program (error "
              << GetLastError() << ")";
    return false;
  }
  const bool emptied = EmptyClipboard() != FALSE;
  if (!emptied) LOG(INFO) << "ClearClipboard: emptying failed (error " << GetLastError() << ")";
  // Closed even when emptying failed, so the clipboard is not left held by this program.
  const bool closed = CloseClipboard() != FALSE;
  if (!closed) LOG(INFO) << "ClearClipboard: closing failed (error " << GetLastError() << ")";
  return emptied && closed;
}
