// Libraries loaded at run time: real host shared libraries, opened with the host's loader.
#include <dlfcn.h>

#include "platform/win/errhandlingapi.h"
#include "platform/win/host_path.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/winerror.h"

HMODULE LoadLibraryW(LPCWSTR file_name) {
  if (!file_name || !*file_name) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* handle = dlopen(win_host::ToHostPath(std::wstring(file_name)).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name) {
  void* symbol = module && proc_name ? dlsym(reinterpret_cast<void*>(module), proc_name) : nullptr;
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  return module && dlclose(reinterpret_cast<void*>(module)) == 0 ? TRUE : FALSE;
}
