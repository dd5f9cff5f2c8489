// System functions that older Windows versions lack, looked up by name at run time.
#pragma once

#include "platform/win/libloaderapi.h"

// The function `name` of the loaded system library `module` ("kernel32.dll"), or null.
inline FARPROC SystemFunction(const wchar_t* module, const char* name) {
  return GetProcAddress(GetModuleHandleW(module), name);
}

// A looked-up function as its own type (null stays null).
template <typename Function>
Function FunctionAs(FARPROC function) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(function));
}
