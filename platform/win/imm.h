// The input-method manager (IMM32): input contexts, composition strings and the candidate window.
#pragma once

#include "platform/win/windef.h"

ORVEL_DECLARE_HANDLE(HIMC);

// What ImmGetCompositionStringW reads (and what the lParam of WM_IME_COMPOSITION announces).
constexpr DWORD GCS_COMPSTR = 0x0008;
constexpr DWORD GCS_COMPATTR = 0x0010;
constexpr DWORD GCS_COMPCLAUSE = 0x0020;
constexpr DWORD GCS_CURSORPOS = 0x0080;
constexpr DWORD GCS_RESULTSTR = 0x0800;
// In the lParam of WM_IME_COMPOSITION: the caret is not to move with the cursor position.
constexpr DWORD CS_NOMOVECARET = 0x4000;

// Attributes of composition characters (GCS_COMPATTR, one byte per character).
constexpr BYTE ATTR_INPUT = 0x00;
constexpr BYTE ATTR_TARGET_CONVERTED = 0x01;
constexpr BYTE ATTR_CONVERTED = 0x02;
constexpr BYTE ATTR_TARGET_NOTCONVERTED = 0x03;
constexpr BYTE ATTR_INPUT_ERROR = 0x04;
constexpr BYTE ATTR_FIXEDCONVERTED = 0x05;

// Candidate window placement.
constexpr DWORD CFS_CANDIDATEPOS = 0x0040;
constexpr DWORD CFS_EXCLUDE = 0x0080;
struct CANDIDATEFORM {
  DWORD dwIndex;
  DWORD dwStyle;
  POINT ptCurrentPos;
  RECT rcArea;
};
using LPCANDIDATEFORM = CANDIDATEFORM*;

// ImmNotifyIME actions and their values.
constexpr DWORD NI_COMPOSITIONSTR = 0x0015;
constexpr DWORD CPS_COMPLETE = 0x0001;
constexpr DWORD CPS_CANCEL = 0x0004;

// ImmAssociateContextEx flags.
constexpr DWORD IACE_CHILDREN = 0x0001;
constexpr DWORD IACE_DEFAULT = 0x0010;

// The window's input context, or null when it has none. Release it with ImmReleaseContext.
HIMC ImmGetContext(HWND window);
BOOL ImmReleaseContext(HWND window, HIMC context);
// With a null buffer or a length of 0: the byte length of what `index` names. Otherwise copies at
// most `buffer_length` bytes and answers how many. GCS_CURSORPOS answers the cursor's character
// position. Negative on failure.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD buffer_length);
BOOL ImmSetCandidateWindow(HIMC context, LPCANDIDATEFORM candidate);
BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD value);
// A null context with flags 0 removes the window's input context; IACE_DEFAULT restores its
// default one.
BOOL ImmAssociateContextEx(HWND window, HIMC context, DWORD flags);
