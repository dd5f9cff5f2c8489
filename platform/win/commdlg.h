// The common find dialog's parameter record, as its registered message carries it.
#pragma once

#include "platform/win/windef.h"

struct FINDREPLACEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  DWORD Flags;
  LPWSTR lpstrFindWhat;
  LPWSTR lpstrReplaceWith;
  WORD wFindWhatLen;
  WORD wReplaceWithLen;
};

constexpr DWORD FR_DOWN = 0x00000001;
constexpr DWORD FR_MATCHCASE = 0x00000004;
constexpr DWORD FR_FINDNEXT = 0x00000008;
constexpr DWORD FR_DIALOGTERM = 0x00000040;
constexpr DWORD FR_HIDEWHOLEWORD = 0x00010000;
