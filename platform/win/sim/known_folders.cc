// Known folders of the shell, created on demand on the simulated disk.
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/win/combaseapi.h"
#include "platform/win/shlobj.h"
#include "platform/win/sim/sim_internal.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/winerror.h"

namespace {

// The default paths stay Windows paths; only EnsureFolder maps a path onto the host, through
// HostPath, each time a lookup runs.
const wchar_t kDefaultLocalAppData[] = L"C:\\Users\\student\\AppData\\Local";
const wchar_t kDefaultDocuments[] = L"C:\\Users\\student\\Documents";

// Guards the two folder paths and the injected failure; both lookups copy what they need under it
// and touch the disk only after releasing it.
std::mutex g_mutex;
std::wstring g_local_app_data = kDefaultLocalAppData;
std::wstring g_documents = kDefaultDocuments;
// While this holds a failing HRESULT, both lookups return it before checking the folder id, so an
// injected failure wins over an unknown id.
HRESULT g_failure = S_OK;

// Makes sure the folder exists on the simulated disk (creating it when asked).
HRESULT EnsureFolder(const std::wstring& folder, bool create) {
  std::filesystem::path host = win_sim::HostPath(folder);
  std::error_code error;
  // An existing directory is success whether or not creation was asked for; a failed check counts
  // as missing.
  if (std::filesystem::is_directory(host, error)) return S_OK;
  if (!create) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  std::filesystem::create_directories(host, error);
  // Every failure to create, whatever its cause, is reported as access denied.
  return error ? HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) : S_OK;
}

}  // namespace

HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR path) {
  if (!path) return E_INVALIDARG;
  // Cleared first so the caller's buffer holds an empty string on every later failure.
  path[0] = L'\0';
  std::wstring folder;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (FAILED(g_failure)) return g_failure;
    // The create flag is masked off before matching, so CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE
    // picks the same folder; any other id is E_INVALIDARG.
    switch (csidl & ~CSIDL_FLAG_CREATE) {
      case CSIDL_PERSONAL: folder = g_documents; break;
      case CSIDL_LOCAL_APPDATA: folder = g_local_app_data; break;
      default: return E_INVALIDARG;
    }
  }
  HRESULT result = EnsureFolder(folder, (csidl & CSIDL_FLAG_CREATE) != 0);
  if (FAILED(result)) return result;
  // The buffer is taken to hold MAX_PATH characters, so a path that long leaves no room for the
  // NUL and fails, even after the folder may have been created.
  if (folder.size() >= MAX_PATH) return E_FAIL;
  std::copy(folder.begin(), folder.end(), path);
  path[folder.size()] = L'\0';
  return S_OK;
}

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID folder_id, DWORD flags, HANDLE /*token*/,
                             PWSTR* path) {
  if (!path) return E_INVALIDARG;
  *path = nullptr;
  std::wstring folder;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (FAILED(g_failure)) return g_failure;
    folder = g_local_app_data;
  }
  if (!(folder_id == FOLDERID_LocalAppData)) return E_INVALIDARG;

  HRESULT result = EnsureFolder(folder, (flags & KF_FLAG_CREATE) != 0);
  if (FAILED(result)) return result;

  // The caller owns the string and frees it with CoTaskMemFree; on every failure *path stays
  // nullptr.
  auto* buffer = static_cast<PWSTR>(CoTaskMemAlloc((folder.size() + 1) * sizeof(WCHAR)));
  if (!buffer) return E_OUTOFMEMORY;
  std::copy(folder.begin(), folder.end(), buffer);
  buffer[folder.size()] = L'\0';
  *path = buffer;
  return S_OK;
}

namespace win_sim {

void SetLocalAppDataPath(const std::wstring& windows_path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_local_app_data = windows_path;
}

void SetDocumentsPath(const std::wstring& windows_path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_documents = windows_path;
}

// Both lookups return this until a reset or until S_OK is set again.
void SetKnownFolderFailure(HRESULT hresult) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_failure = hresult;
}

namespace internal {
void ResetKnownFolders() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_local_app_data = kDefaultLocalAppData;
  g_documents = kDefaultDocuments;
  g_failure = S_OK;
}
}  // namespace internal

}  // namespace win_sim
