// Modules of the simulated process: the executable, the application library and system libraries.
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/win/errhandlingapi.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/sim/sim_internal.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/winerror.h"

namespace {

// Answers the module calls of the simulated process from a fixed set of handles: the executable,
// the application library and four system libraries, each at its own image base. Tests can set the
// executable and library paths, which are kept under g_mutex. Until a library path is set, the
// library sits in the executable's folder. GetModuleHandleW maps names to handles and
// GetModuleFileNameW maps handles back to paths. LoadSystemLibrary resolves only the system table
// and refuses names removed with RemoveSystemLibrary. ResetModules restores every default.
const wchar_t kDefaultExecutablePath[] = L"C:\\Program Files\\Orvel\\OrvelCorvane.exe";

// Image bases as Windows loads them for 64-bit executables and libraries.
HMODULE ModuleAt(ULONG_PTR base) { return reinterpret_cast<HMODULE>(base); }
const HMODULE kExecutable = ModuleAt(0x140000000);
const HMODULE kLibrary = ModuleAt(0x180000000);

// Pairs a fixed handle with its path; the table's order is the order in which names are searched.
struct SystemModule {
  HMODULE handle;
  const wchar_t* path;
};
const SystemModule kSystemModules[] = {
    {ModuleAt(0x7FFB10000000), L"C:\\Windows\\System32\\kernel32.dll"},
    {ModuleAt(0x7FFB20000000), L"C:\\Windows\\System32\\ntdll.dll"},
    {ModuleAt(0x7FFB30000000), L"C:\\Windows\\System32\\user32.dll"},
    {ModuleAt(0x7FFB40000000), L"C:\\Windows\\System32\\d3dcompiler_47.dll"},
};

// System libraries that this simulated Windows lacks (win_sim::RemoveSystemLibrary).
std::set<std::wstring> g_removed_libraries;

std::mutex g_mutex;
std::wstring g_executable_path = kDefaultExecutablePath;
std::optional<std::wstring> g_library_path;

// The caller must hold g_mutex. Without an explicit path, the folder is cut after the last
// backslash: "C:\A\b.exe" gives "C:\A\" plus the fixed library name, and a path with no backslash
// gives the bare name.
std::wstring LibraryPath() {
  if (g_library_path) return *g_library_path;
  size_t slash = g_executable_path.rfind(L'\\');
  std::wstring folder = slash == std::wstring::npos ? L"" : g_executable_path.substr(0, slash + 1);
  return folder + L"OrvelCorvane.dll";
}

// A null handle means the executable, as it does for GetModuleFileNameW; a handle outside the
// known set gives nullopt.
std::optional<std::wstring> PathOf(HMODULE module) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!module || module == kExecutable) return g_executable_path;
  if (module == kLibrary) return LibraryPath();
  for (const auto& system : kSystemModules) {
    if (module == system.handle) return std::wstring(system.path);
  }
  return std::nullopt;
}

// Splits at either separator, so both "C:\x\a.dll" and "C:/x/a.dll" give "a.dll"; a name without
// one is returned whole.
std::wstring BaseName(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Windows compares the full path when the name has a folder, else the base name.
bool NameMatches(const std::wstring& wanted, const std::wstring& path) {
  using win_sim::internal::AsciiLower;
  if (wanted.find_first_of(L"\\/") != std::wstring::npos) {
    return AsciiLower(wanted) == AsciiLower(path);
  }
  return AsciiLower(wanted) == AsciiLower(BaseName(path));
}

}  // namespace

// A null name yields the executable without setting an error.
HMODULE GetModuleHandleW(LPCWSTR module_name) {
  if (!module_name) return kExecutable;
  std::wstring wanted = module_name;
  // Only a base name with no dot gets ".dll", so "kernel32" is looked up as "kernel32.dll" but
  // "a.b\kernel32" is left as is.
  if (BaseName(wanted).find(L'.') == std::wstring::npos) wanted += L".dll";
  // The two settable paths are copied under the lock, so matching runs without holding it; the
  // executable is checked first, then the library, then the system table.
  std::vector<std::pair<HMODULE, std::wstring>> modules;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    modules.emplace_back(kExecutable, g_executable_path);
    modules.emplace_back(kLibrary, LibraryPath());
  }
  for (const auto& system : kSystemModules) modules.emplace_back(system.handle, system.path);
  for (const auto& [handle, path] : modules) {
    if (NameMatches(wanted, path)) return handle;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// Clearing the output first leaves it null on every failure after the argument check.
BOOL GetModuleHandleExW(DWORD flags, LPCWSTR module_name, HMODULE* module) {
  if (!module) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *module = nullptr;
  // With this flag, module_name is an address, and any non-null address resolves to the
  // application library.
  if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    if (!module_name) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    *module = kLibrary;
    return TRUE;
  }
  *module = GetModuleHandleW(module_name);
  return *module ? TRUE : FALSE;
}

// Fails with ERROR_MOD_NOT_FOUND before looking at the buffer, so an unknown handle is reported
// even when the buffer is null.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR file_name, DWORD size) {
  std::optional<std::wstring> path = PathOf(module);
  if (!path) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (size == 0 || !file_name) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // A path of 10 characters with size 11 is copied whole and 10 is returned; with size 10, nine
  // characters and a NUL are copied, 10 is returned and ERROR_INSUFFICIENT_BUFFER is set.
  if (path->size() < size) {
    std::copy(path->begin(), path->end(), file_name);
    file_name[path->size()] = L'\0';
    return static_cast<DWORD>(path->size());
  }
  std::copy(path->begin(), path->begin() + (size - 1), file_name);
  file_name[size - 1] = L'\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

// Only the base name is compared, so "C:\x\kernel32.dll" still finds the table entry; no ".dll" is
// added here, and no error is set on failure.
HMODULE win_sim::internal::LoadSystemLibrary(LPCWSTR file_name) {
  if (!file_name) return nullptr;
  const std::wstring wanted = BaseName(file_name);
  for (const auto& system : kSystemModules) {
    if (!NameMatches(wanted, system.path)) continue;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Removed names are stored lowercased, so the check uses the entry's lowercased base name.
    if (g_removed_libraries.count(AsciiLower(BaseName(system.path)))) return nullptr;
    return system.handle;
  }
  return nullptr;
}

namespace win_sim {

// Expects a base name such as "user32.dll", since LoadSystemLibrary compares it with the table's
// base names.
void RemoveSystemLibrary(const std::wstring& name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_removed_libraries.insert(internal::AsciiLower(name));
}

// When no library path has been set, this also moves the library, because its path is derived from
// this one.
void SetExecutablePath(const std::wstring& windows_path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_executable_path = windows_path;
}

void SetLibraryPath(const std::wstring& windows_path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_library_path = windows_path;
}

namespace internal {
void ResetModules() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_executable_path = kDefaultExecutablePath;
  g_library_path.reset();
  g_removed_libraries.clear();
}
}  // namespace internal

}  // namespace win_sim
