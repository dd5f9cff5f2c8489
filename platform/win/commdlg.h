// The common find dialog's parameter record, as its registered message carries it.
#pragma once

#include "platform/win/windef.h"

using LPFRHOOKPROC = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

struct FINDREPLACEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  DWORD Flags;
  LPWSTR lpstrFindWhat;
  LPWSTR lpstrReplaceWith;
  WORD wFindWhatLen;
  WORD wReplaceWithLen;
  LPARAM lCustData;
  LPFRHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
};

constexpr DWORD FR_DOWN = 0x00000001;
constexpr DWORD FR_MATCHCASE = 0x00000004;
constexpr DWORD FR_FINDNEXT = 0x00000008;
constexpr DWORD FR_DIALOGTERM = 0x00000040;
constexpr DWORD FR_HIDEWHOLEWORD = 0x00010000;

using LPFINDREPLACEW = FINDREPLACEW*;

// Opens the modeless find dialog owned by `hwndOwner`; it reports through the registered message
// "commdlg_FindReplace" with the record's address. Null when the record is not usable.
HWND FindTextW(LPFINDREPLACEW record);
