// The operating system's description, version and role for the platform-information report.
#include <cstdio>
#include <map>
#include <mutex>

#include <log4cxx/logger.h>

#include "bridge/platform_info_win.h"
#include "bridge/system_function_win.h"
#include "config/log_setup.h"
#include "platform/cef/cef_logging.h"
#include "platform/win/ntdef.h"
#include "platform/win/windows.h"
#include "platform/win/winnt.h"

namespace {

// The description whenever the version cannot be read or lies outside the range handled; the cache
// also starts with it and returns to it on reset.
constexpr char kUnknownOS[] = "Unable to locate this Operating System.";
// Windows 11 still reports major version 10, so the build number alone separates them: build 22631
// is described as Windows 11, build 19045 as Windows 10.
constexpr DWORD kFirstWindows11Build = 22000;

using RtlGetVersionFunction = NTSTATUS (*)(PRTL_OSVERSIONINFOEXW);
using GetProductInfoFunction = BOOL (*)(DWORD, DWORD, DWORD, DWORD, PDWORD);
using GetNativeSystemInfoFunction = void (*)(LPSYSTEM_INFO);

// Keyed by the product type GetProductInfo returns; consulted only when the product type is a
// workstation.
const std::map<DWORD, const char*> kWorkstationEditions = {
    {4, "Enterprise Edition"},
    {27, "Enterprise N Edition"},
    {48, "Professional"},
    {49, "Professional N"},
    {72, "Enterprise Edition (Evaluation)"},
    {84, "Enterprise N Edition (Evaluation)"},
    {98, "Home N"},
    {99, "Home (Country Specific)"},
    {100, "Home Single Language"},
    {101, "Home"},
    {121, "Education"},
    {122, "Education N"},
    {125, "Enterprise LTSC"},
    {126, "Enterprise LTSC N"},
    {129, "Enterprise LTSC (Evaluation)"},
    {130, "Enterprise LTSC N (Evaluation)"},
    {161, "Pro for Workstations"},
    {162, "Pro for Workstations N"},
    {164, "Pro Education"},
    {165, "Pro Education N"},
    {178, "Home (S Mode)"},
    {179, "Home N (S Mode)"},
};

// The same lookup for every product type other than workstation.
const std::map<DWORD, const char*> kServerEditions = {
    {7, "Standard Edition"},
    {8, "Datacenter Edition"},
    {9, "Small Business Server"},
    {10, "Enterprise Edition"},
    {12, "Datacenter Edition (core installation)"},
    {13, "Standard Edition (core installation)"},
    {14, "Enterprise Edition (core installation)"},
    {15, "Enterprise Edition for Itanium-based Systems"},
    {17, "Web Server Edition"},
    {18, "Cluster Server Edition"},
    {25, "Small Business Server Premium Edition"},
    {39, "Datacenter Edition (core installation, no Hyper-V)"},
    {40, "Standard Edition (core installation, no Hyper-V)"},
    {79, "Standard Edition (Evaluation)"},
    {80, "Datacenter Edition (Evaluation)"},
};

// The cached texts; the flag is set once both were built.
struct OSInfoCache {
  // Guards the other three fields; GetOSDescription, GetOSVersion and ResetOSInfoForTesting each
  // hold it while touching them.
  std::mutex mutex;
  bool initialized = false;
  std::string description = kUnknownOS;
  std::string version;
};

OSInfoCache& Cache() {
  // Allocated once and never freed, so the cache is never destroyed at exit.
  static OSInfoCache* cache = new OSInfoCache;
  return *cache;
}

bool getOSInfoFallback(OSVERSIONINFOEXW& record) {
  LOG4CXX_WARN(MainLogger(), "WARNING: Using OS Info Fallback 'GetVersionEx'");
  OSVERSIONINFOEXW fallback = {};
  fallback.dwOSVersionInfoSize = sizeof(fallback);
  if (!GetVersionExW(&fallback)) return false;
  // The record is overwritten only on success, so a failure leaves the caller's zeroed record as
  // it was.
  record = fallback;
  return true;
}

// The true version from ntdll, else what GetVersionExW reports.
bool ReadVersion(OSVERSIONINFOEXW& record) {
  // Zeroed and sized before each use, because RtlGetVersion reads dwOSVersionInfoSize to know it
  // may fill the extended fields.
  record = {};
  record.dwOSVersionInfoSize = sizeof(record);
  auto rtl_get_version =
      FunctionAs<RtlGetVersionFunction>(SystemFunction(L"ntdll.dll", "RtlGetVersion"));
  // RtlGetVersion reports the real version regardless of the program's compatibility manifest,
  // whereas GetVersionExW may report an older one.
  if (rtl_get_version && rtl_get_version(&record) == STATUS_SUCCESS) return true;
  return getOSInfoFallback(record);
}

WORD NativeProcessorArchitecture() {
  SYSTEM_INFO info = {};
  auto get_native_system_info = FunctionAs<GetNativeSystemInfoFunction>(
      SystemFunction(L"kernel32.dll", "GetNativeSystemInfo"));
  if (get_native_system_info) {
    get_native_system_info(&info);
  } else {
    GetSystemInfo(&info);
  }
  return info.wProcessorArchitecture;
}

std::string Hex(DWORD value) {
  char text[16];
  // Lower-case hex without a prefix, since the log line supplies its own "0x"; a 32-bit value
  // needs at most 8 digits.
  std::snprintf(text, sizeof(text), "%x", static_cast<unsigned>(value));
  return text;
}

// Fills the cache once; later calls return at once. A failed attempt leaves the flag clear, so
// the next call tries again.
void initializeOSInfo(OSInfoCache& cache) {
  // The caller must hold cache.mutex.
  if (cache.initialized) return;
  LOG4CXX_DEBUG(MainLogger(), "Initializing OS Info");
  // Reset before any early return, so a failed or unsupported read always leaves the unknown text.
  cache.description = kUnknownOS;
  OSVERSIONINFOEXW record;
  if (!ReadVersion(record)) return;
  const WORD architecture = NativeProcessorArchitecture();
  // Non-NT platforms and versions below 6 keep the unknown description and an empty version, and
  // the flag stays clear, so each later call reads again.
  if (record.dwPlatformId != VER_PLATFORM_WIN32_NT || record.dwMajorVersion < 6) return;

  const bool workstation = record.wProductType == VER_NT_WORKSTATION;
  std::string description = "Microsoft ";
  if (workstation) {
    // Example: 10.0.22631 as a workstation gives "Microsoft Windows 11 "; a minor version of 0
    // adds nothing, while 6.1 gives "Microsoft Windows 6.1 ".
    const DWORD major =
        record.dwBuildNumber >= kFirstWindows11Build ? 11 : record.dwMajorVersion;
    const std::string minor =
        record.dwMinorVersion == 0 ? "" : "." + std::to_string(record.dwMinorVersion);
    description += "Windows " + std::to_string(major) + minor + " ";
  } else {
    description += "Windows Server ";
  }
  const std::string version = std::to_string(record.dwMajorVersion) + "." +
                              std::to_string(record.dwMinorVersion) + "." +
                              std::to_string(record.dwBuildNumber);

  DWORD product_type = 0;
  auto get_product_info = FunctionAs<GetProductInfoFunction>(
      SystemFunction(L"kernel32.dll", "GetProductInfo"));
  if (get_product_info) {
    // A missing or failing GetProductInfo leaves product_type at 0, which matches no edition and
    // gives "Edition (Unknown)".
    get_product_info(record.dwMajorVersion, record.dwMinorVersion, 0, 0, &product_type);
  }
  LOG4CXX_DEBUG(MainLogger(), "dwType: " << product_type);

  const auto& editions = workstation ? kWorkstationEditions : kServerEditions;
  auto edition = editions.find(product_type);
  if (edition != editions.end()) {
    description += edition->second;
  } else {
    LOG(WARNING) << (workstation ? "Unrecognized workstation dwType: 0x ["
                                 : "Unrecognized server dwType: 0x [")
                 << Hex(product_type) << "]";
    description += "Edition (Unknown)";
  }
  // Architectures other than these three add no bitness suffix.
  if (architecture == PROCESSOR_ARCHITECTURE_AMD64 ||
      architecture == PROCESSOR_ARCHITECTURE_ARM64) {
    description += ", 64-bit";
  } else if (architecture == PROCESSOR_ARCHITECTURE_INTEL) {
    description += ", 32-bit";
  }
  cache.description = description;
  cache.version = version;
  // Set last, after both texts are stored, so a ready cache always holds both.
  cache.initialized = true;
}

}  // namespace

std::string OSRole() {
  OSVERSIONINFOEXW record;
  // Reads the version afresh on every call, without the cache.
  if (!ReadVersion(record)) {
    LOG(WARNING) << "OSRole: unable to retrieve OS version info";
    return "unknown";
  }
  // Every product type other than workstation counts as "server".
  return record.wProductType == VER_NT_WORKSTATION ? "desktop" : "server";
}

std::string GetOSDescription() {
  OSInfoCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  initializeOSInfo(cache);
  return cache.description;
}

std::string GetOSVersion() {
  OSInfoCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  initializeOSInfo(cache);
  return cache.version;
}

void ResetOSInfoForTesting() {
  OSInfoCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.initialized = false;
  cache.description = kUnknownOS;
  cache.version.clear();
}
