// The simulated machine: memory, processor, Windows version and edition, computer and user names,
// and the system functions looked up by name.
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "platform/win/errhandlingapi.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/ntdef.h"
#include "platform/win/processthreadsapi.h"
#include "platform/win/sim/machine_sim.h"
#include "platform/win/sim/sim_internal.h"
#include "platform/win/sysinfoapi.h"
#include "platform/win/winbase.h"
#include "platform/win/winerror.h"
#include "platform/win/wow64apiset.h"

// ntdll's export; Windows declares it for drivers only, so user code looks it up by name.
NTSTATUS RtlGetVersion(PRTL_OSVERSIONINFOEXW version_information);

namespace {

// Guards the facts, the hidden export names and the injected failures; readers copy the facts out
// under it.
std::mutex g_mutex;
win_sim::MachineFacts g_facts;
// Export names that FindSystemExport refuses to hand out.
std::set<std::string> g_removed;
// Injected errors by function name; each simulated call checks only its own name.
std::map<std::string, DWORD> g_failures;

win_sim::MachineFacts Facts() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_facts;
}

// The injected failure of `name`, if any.
std::optional<DWORD> FailureOf(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_failures.find(name);
  if (it == g_failures.end()) return std::nullopt;
  return it->second;
}

// Stores the injected error as the last error, so callers can return FALSE right after.
bool Fails(const std::string& name) {
  std::optional<DWORD> error = FailureOf(name);
  if (!error) return false;
  SetLastError(*error);
  return true;
}

void FillSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  // Fields not set below stay zero.
  std::memset(info, 0, sizeof(*info));
  const win_sim::MachineFacts facts = Facts();
  info->wProcessorArchitecture = facts.processor_architecture;
  info->dwPageSize = 4096;
  info->dwNumberOfProcessors = 8;
  info->dwAllocationGranularity = 65536;
}

bool FillVersion(LPOSVERSIONINFOEXW record, DWORD major, DWORD minor, DWORD build) {
  // Only the EX size is accepted; a caller passing the smaller OSVERSIONINFOW size fails.
  if (!record || record->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW)) return false;
  const win_sim::MachineFacts facts = Facts();
  // Zeroes everything after the size field, keeping the caller's dwOSVersionInfoSize, so the
  // strings and service pack numbers come back empty.
  std::memset(reinterpret_cast<char*>(record) + sizeof(DWORD), 0,
              sizeof(*record) - sizeof(DWORD));
  record->dwMajorVersion = major;
  record->dwMinorVersion = minor;
  record->dwBuildNumber = build;
  record->dwPlatformId = facts.platform_id;
  record->wProductType = facts.product_type;
  return true;
}

// Copies `name` for the computer-name calls: `size` in characters, with the NUL on entry.
BOOL CopyName(const std::wstring& name, LPWSTR buffer, LPDWORD size, DWORD too_small_error,
              bool size_with_nul) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Counts the NUL: a 6-character name needs 7.
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  // A null buffer is a size query: *size becomes the needed count and the call fails with the
  // caller's error.
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(too_small_error);
    return FALSE;
  }
  std::wmemcpy(buffer, name.c_str(), needed);
  *size = size_with_nul ? needed : needed - 1;
  return TRUE;
}

// Exports are handed out as FARPROC, whatever their own type, as the loader does.
template <typename Function>
FARPROC AsFarProc(Function* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function));
}

}  // namespace

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX buffer) {
  if (!buffer || buffer->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Fails("GlobalMemoryStatusEx")) return FALSE;
  const win_sim::MachineFacts facts = Facts();
  // Keeps the caller's dwLength and zeroes the rest before filling.
  std::memset(reinterpret_cast<char*>(buffer) + sizeof(DWORD), 0, sizeof(*buffer) - sizeof(DWORD));
  buffer->dwMemoryLoad = 40;
  buffer->ullTotalPhys = facts.total_physical_bytes;
  // Sixty percent of the total, divided first: 17179869184 bytes gives 1717986918 * 6 =
  // 10307921508.
  buffer->ullAvailPhys = facts.total_physical_bytes / 10 * 6;
  // The page file is total memory plus 4 GiB.
  buffer->ullTotalPageFile = facts.total_physical_bytes + (4ull << 30);
  buffer->ullAvailPageFile = buffer->ullAvailPhys;
  // 128 TiB of user address space, 127 TiB of it free.
  buffer->ullTotalVirtual = 128ull << 40;
  buffer->ullAvailVirtual = 127ull << 40;
  return TRUE;
}

void GetSystemInfo(LPSYSTEM_INFO system_info) { FillSystemInfo(system_info); }

void GetNativeSystemInfo(LPSYSTEM_INFO system_info) { FillSystemInfo(system_info); }

BOOL IsWow64Process2(HANDLE process, USHORT* process_machine, USHORT* native_machine) {
  if (!process || !process_machine) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Fails("IsWow64Process2")) return FALSE;
  *process_machine = IMAGE_FILE_MACHINE_UNKNOWN;
  if (native_machine) *native_machine = Facts().native_machine;
  return TRUE;
}

NTSTATUS RtlGetVersion(PRTL_OSVERSIONINFOEXW version_information) {
  // An injected failure is returned as the NTSTATUS itself and does not touch the last error.
  if (std::optional<DWORD> status = FailureOf("RtlGetVersion")) {
    return static_cast<NTSTATUS>(*status);
  }
  const win_sim::MachineFacts facts = Facts();
  if (!FillVersion(version_information, facts.major_version, facts.minor_version,
                   facts.build_number)) {
    return STATUS_INVALID_PARAMETER;
  }
  return STATUS_SUCCESS;
}

BOOL GetVersionExW(LPOSVERSIONINFOEXW version_information) {
  if (Fails("GetVersionExW")) return FALSE;
  // Always reports 6.2 build 9200, whatever the facts say; RtlGetVersion is the call that reports
  // the facts' version.
  if (!FillVersion(version_information, 6, 2, 9200)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

BOOL GetProductInfo(DWORD os_major_version, DWORD, DWORD, DWORD, PDWORD returned_product_type) {
  if (!returned_product_type) return FALSE;
  *returned_product_type = os_major_version >= 6 ? Facts().edition : 0;
  return TRUE;
}

BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT name_type, LPWSTR buffer, LPDWORD size) {
  if (Fails("GetComputerNameExW")) return FALSE;
  const win_sim::MachineFacts facts = Facts();
  const std::wstring& name =
      name_type == ComputerNameNetBIOS ? facts.netbios_name : facts.dns_host_name;
  return CopyName(name, buffer, size, ERROR_MORE_DATA, false);
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  if (Fails("GetComputerNameW")) return FALSE;
  return CopyName(Facts().netbios_name, buffer, size, ERROR_BUFFER_OVERFLOW, false);
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (Fails("GetUserNameW")) return FALSE;
  return CopyName(Facts().user_name, buffer, size, ERROR_INSUFFICIENT_BUFFER, true);
}

// The constant pseudo-handle -1, the same value on every call.
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

FARPROC win_sim::internal::FindSystemExport(HMODULE module, LPCSTR proc_name) {
  struct Export {
    const wchar_t* module;
    const char* name;
    FARPROC function;
  };
  // Built on each call; a module matches only when its handle equals GetModuleHandleW of the
  // export's DLL name.
  const Export exports[] = {
      {L"kernel32.dll", "IsWow64Process2", AsFarProc(&IsWow64Process2)},
      {L"kernel32.dll", "GetNativeSystemInfo", AsFarProc(&GetNativeSystemInfo)},
      {L"kernel32.dll", "GetProductInfo", AsFarProc(&GetProductInfo)},
      {L"ntdll.dll", "RtlGetVersion", AsFarProc(&RtlGetVersion)},
      {L"d3dcompiler_47.dll", "D3DCompile", win_sim::internal::SimulatedD3DCompile()},
  };
  if (module && proc_name) {
    for (const Export& e : exports) {
      if (module != GetModuleHandleW(e.module) || std::strcmp(proc_name, e.name) != 0) continue;
      std::lock_guard<std::mutex> lock(g_mutex);
      // A hidden name ends the search with nullptr; GetProcAddress then reports
      // ERROR_PROC_NOT_FOUND, as LoadLibraryW never adds system handles to its set.
      if (g_removed.count(e.name)) break;
      return e.function;
    }
  }
  return nullptr;
}

namespace win_sim {

void SetMachineFacts(const MachineFacts& facts) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_facts = facts;
}

MachineFacts GetMachineFacts() { return Facts(); }

// Hiding goes by export name alone, across modules, and lasts until a reset.
void RemoveSystemFunction(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_removed.insert(name);
}

// A later call for the same name replaces the error; for RtlGetVersion the value is returned as an
// NTSTATUS.
void FailSystemFunction(const std::string& name, DWORD error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_failures[name] = error;
}

namespace internal {

std::optional<DWORD> InjectedFailure(const std::string& name) { return FailureOf(name); }

void ResetMachine() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Facts go back to MachineFacts' defaults, and every hidden export and injected failure is
  // cleared.
  g_facts = MachineFacts();
  g_removed.clear();
  g_failures.clear();
}

}  // namespace internal
}  // namespace win_sim
