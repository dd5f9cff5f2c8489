// Child controls, deferred positioning, window placement, modal dialog boxes and the hit-test
// answers that windows give for their non-client area.
#pragma once

#include "platform/win/windef.h"

// Edit controls: the first WORD of the buffer holds its size in characters; the line is copied
// without a terminating null and its length returned.
constexpr UINT EM_GETLINE = 0x00C4;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;

BOOL IsWindowEnabled(HWND window);

// Several windows moved in one batch: positions are applied together by EndDeferWindowPos.
ORVEL_DECLARE_HANDLE(HDWP);
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP batch, HWND window, HWND insert_after, int x, int y, int cx, int cy,
                    UINT flags);
BOOL EndDeferWindowPos(HDWP batch);

struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;  // SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED or SW_SHOWNORMAL
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;  // the restored rectangle
};
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);

// Modal dialog boxes from the module's dialog resources.
using DLGPROC = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC procedure,
                        LPARAM init_param);
BOOL EndDialog(HWND dialog, INT_PTR result);

// WM_NCHITTEST answers besides HTCLIENT and HTCAPTION.
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
