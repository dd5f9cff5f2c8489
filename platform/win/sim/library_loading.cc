// Libraries loaded at run time: real host shared libraries, opened with the host's loader.
#include <dlfcn.h>

#include <mutex>
#include <set>

#include "platform/win/errhandlingapi.h"
#include "platform/win/host_path.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/sim/sim_internal.h"
#include "platform/win/winerror.h"

namespace {

// Handles that came from the host's loader: only these may be given to dlsym.
std::mutex g_loaded_mutex;
// A multiset because dlopen returns the same handle for each load of one library: each load adds
// an entry and each free removes one, so the handle stays valid until they balance.
std::multiset<void*> g_loaded;

bool IsLoaded(void* handle) {
  std::lock_guard<std::mutex> lock(g_loaded_mutex);
  return g_loaded.count(handle) != 0;
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR file_name) {
  if (!file_name || !*file_name) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Simulated system libraries are answered first and never reach the host's loader or this set.
  if (HMODULE system = win_sim::internal::LoadSystemLibrary(file_name)) return system;
  // RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here as
  // ERROR_MOD_NOT_FOUND.
  void* handle = dlopen(win_host::ToHostPath(std::wstring(file_name)).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(g_loaded_mutex);
    g_loaded.insert(handle);
  }
  return reinterpret_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name) {
  // System exports are looked up first, so a simulated module handle never reaches dlsym.
  if (FARPROC system_function = win_sim::internal::FindSystemExport(module, proc_name)) {
    return system_function;
  }
  void* handle = reinterpret_cast<void*>(module);
  void* symbol = module && proc_name && IsLoaded(handle) ? dlsym(handle, proc_name) : nullptr;
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  void* handle = reinterpret_cast<void*>(module);
  {
    std::lock_guard<std::mutex> lock(g_loaded_mutex);
    auto it = g_loaded.find(handle);
    // Handles not from LoadLibraryW, system ones included, return FALSE without setting a last
    // error.
    if (it == g_loaded.end()) return FALSE;
    g_loaded.erase(it);
  }
  return dlclose(handle) == 0 ? TRUE : FALSE;
}
