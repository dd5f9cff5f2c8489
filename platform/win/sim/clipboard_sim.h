// Controls of the simulated clipboard, for tests.
#pragma once

#include <string>

#include "platform/win/windef.h"

namespace win_sim {

// Content put there by another program, which becomes the owner.
void SetClipboardText(const std::string& text);
// The text on the clipboard; empty when there is none.
std::string ClipboardText();
bool ClipboardHasContent();
// The owner window; nullptr for none or for a window of another program.
HWND ClipboardOwner();
bool ClipboardOwnedByOtherProgram();

// Another program opens (true) or closes (false) the clipboard.
void HoldClipboardOpenByOtherProgram(bool hold);
bool IsClipboardOpen();

// The next EmptyClipboard / CloseClipboard fails with this (non-zero) error.
void FailNextEmptyClipboard(DWORD error);
void FailNextCloseClipboard(DWORD error);

void ResetClipboard();

}  // namespace win_sim
