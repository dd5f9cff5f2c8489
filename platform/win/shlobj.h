// Known folders of the shell.
#pragma once

#include "platform/win/windef.h"

using KNOWNFOLDERID = GUID;
using REFKNOWNFOLDERID = const KNOWNFOLDERID&;

// {F1B32785-6FBA-4FCF-9D55-7B8E7F157091}
inline constexpr KNOWNFOLDERID FOLDERID_LocalAppData = {
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};

constexpr DWORD KF_FLAG_CREATE = 0x00008000;

// Gives the folder's path in memory from CoTaskMemAlloc (`*path` is nullptr on failure). Without
// KF_FLAG_CREATE a folder that does not exist fails with HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID folder_id, DWORD flags, HANDLE token, PWSTR* path);

// The older folder query by CSIDL (CSIDL_PERSONAL: the Documents folder; CSIDL_LOCAL_APPDATA).
// `path` must hold MAX_PATH characters. With CSIDL_FLAG_CREATE a missing folder is created; without
// it, a missing folder fails with HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;
HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path);
