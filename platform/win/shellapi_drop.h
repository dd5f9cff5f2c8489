// Lists of dropped files (CF_HDROP) and the file group formats of the shell.
#pragma once

#include "platform/win/windef.h"

ORVEL_DECLARE_HANDLE(HDROP);

// The header of a CF_HDROP block; the file names follow at pFiles, each ended by a zero, the
// list ended by one more zero.
struct DROPFILES {
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  BOOL fWide;
};

// With `file` 0xFFFFFFFF the number of files. Otherwise the length of that file's name (without
// the terminating zero), copied into `buffer` (cut to `buffer_size` - 1 characters) when given;
// 0 for an index past the end.
UINT DragQueryFileW(HDROP drop, UINT file, LPWSTR buffer, UINT buffer_size);

// FileGroupDescriptorW: a count and that many descriptors.
constexpr DWORD FD_LINKUI = 0x00008000;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct FILEDESCRIPTORW {
  DWORD dwFlags;
  GUID clsid;
  SIZE sizel;
  POINT pointl;
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  WCHAR cFileName[MAX_PATH];
};

struct FILEGROUPDESCRIPTORW {
  UINT cItems;
  FILEDESCRIPTORW fgd[1];
};
