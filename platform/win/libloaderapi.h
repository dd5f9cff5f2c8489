// Modules of the simulated process: the executable, the application library and the system
// libraries the system looks up by name.
#pragma once

#include "platform/win/windef.h"

constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x00000001;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x00000002;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x00000004;

// nullptr names the executable. A name without extension gets ".dll"; matching ignores case and
// accepts the base name or the full path.
HMODULE GetModuleHandleW(LPCWSTR module_name);
// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, `module_name` is an address of code; every code
// address of the system lies in the application library.
BOOL GetModuleHandleExW(DWORD flags, LPCWSTR module_name, HMODULE* module);
// Copies the module's full path. A buffer that is too small receives size-1 characters and a NUL;
// the result is then `size` with ERROR_INSUFFICIENT_BUFFER. nullptr names the executable.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR file_name, DWORD size);

// Libraries loaded at run time. The path is a Windows path (see win_host::ToHostPath) of a host
// shared library; a library that is not there, or not loadable, gives null with
// ERROR_MOD_NOT_FOUND. Every loaded library holds a reference until FreeLibrary.
HMODULE LoadLibraryW(LPCWSTR file_name);
BOOL FreeLibrary(HMODULE module);

// Resources of a module (the simulated desktop's resource table, see win_sim::AddResource).
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resource_data);

// A function of a loaded module by its name; cast to its own type before calling.
using FARPROC = INT_PTR (*)();
// Null with ERROR_PROC_NOT_FOUND when the module has no such function (a system function that the
// simulated Windows version lacks, see win_sim::RemoveSystemFunction). Works for the system
// libraries and for libraries loaded with LoadLibraryW.
FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name);
