/*
 * Gathers machine facts for the platform-information report on Windows: processor architecture, a
 * first usable IP address, physical memory, host and user names, and fixed operating-system
 * labels. System functions that older Windows versions may lack are looked up by name and called
 * only when found, with an older call as the fallback. Names come from the wide-character forms
 * and pass through WideToUtf8, which cuts them at the first null. The only state kept between
 * calls is the cached GetOcOS text.
 */
#include "bridge/platform_info_win.h"

#include <cstdint>
#include <vector>

#include "bridge/system_function_win.h"
#include "platform/cef/cef_logging.h"
#include "platform/win/iphlpapi.h"
#include "platform/win/sysinfoapi.h"
#include "platform/win/winbase.h"
#include "platform/win/windows.h"
#include "platform/win/wow64apiset.h"
#include "platform/win/ws2tcpip.h"
#include "shell/util_win.h"

namespace {

constexpr char kOcOS[] = "TamberlinVersion.Windows";
constexpr ULONG kAdapterBufferBytes = 15000;
constexpr int kAdapterQueryAttempts = 3;
constexpr DWORD kComputerNameLength = 256;
constexpr DWORD kUserNameLength = 260;

using IsWow64Process2Function = BOOL (*)(HANDLE, USHORT*, USHORT*);
using GetNativeSystemInfoFunction = void (*)(LPSYSTEM_INFO);

// The whole text in UTF-8. The report carries names as they are, whatever the ANSI code page.
std::string WideToUtf8(const std::wstring& text) {
  // Cuts at the first null, so a whole WCHAR buffer (machineName passes one) converts only its
  // text and not the zero padding behind it.
  const std::wstring wide = text.substr(0, text.find(L'\0'));
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  // The first call, with a null output, measures the UTF-8 byte count; the second writes into a
  // string of exactly that size. Example: L"é" is one wide character but needs 2 bytes.
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::string utf8(static_cast<size_t>(needed), '\0');
  const int written = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), length, utf8.data(), needed,
                                          nullptr, nullptr);
  // Shrinks to what was written, so a failed second call gives an empty string rather than a
  // buffer of nulls.
  utf8.resize(static_cast<size_t>(written > 0 ? written : 0));
  return utf8;
}

}  // namespace

std::string GetArchitecture() {
  auto is_wow64_process2 = FunctionAs<IsWow64Process2Function>(
      SystemFunction(L"kernel32.dll", "IsWow64Process2"));
  USHORT process_machine = 0;
  USHORT native_machine = 0;
  // IsWow64Process2 reports the native machine even to a 32-bit process under emulation, where
  // GetSystemInfo alone would report X86 on an X64 or ARM64 host.
  if (is_wow64_process2 &&
      is_wow64_process2(GetCurrentProcess(), &process_machine, &native_machine)) {
    switch (native_machine) {
      case IMAGE_FILE_MACHINE_I386: return "X86";
      case IMAGE_FILE_MACHINE_AMD64: return "X64";
      case IMAGE_FILE_MACHINE_ARM64: return "ARM64";
      default: break;
    }
  }
  // Also reached when IsWow64Process2 exists but names a machine outside the three cases above.
  LOG(WARNING) << "GetArchitecture: IsWow64Process2 not available, falling back to "
                  "GetNativeSystemInfo";
  SYSTEM_INFO info = {};
  auto get_native_system_info = FunctionAs<GetNativeSystemInfoFunction>(
      SystemFunction(L"kernel32.dll", "GetNativeSystemInfo"));
  // GetNativeSystemInfo gives the host's architecture to a WOW64 process; GetSystemInfo is the
  // last resort.
  if (get_native_system_info) {
    get_native_system_info(&info);
  } else {
    GetSystemInfo(&info);
  }
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_INTEL: return "X86";
    case PROCESSOR_ARCHITECTURE_AMD64: return "X64";
    case PROCESSOR_ARCHITECTURE_ARM64: return "ARM64";
    default: return "unknown";
  }
}

std::string getIpAddress() {
  ULONG size = kAdapterBufferBytes;
  std::vector<std::uint64_t> buffer;  // 8-byte aligned for the records
  // Starting at ERROR_BUFFER_OVERFLOW lets the loop make its first attempt.
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < kAdapterQueryAttempts && result == ERROR_BUFFER_OVERFLOW;
       ++attempt) {
    // On overflow GetAdaptersAddresses writes the needed byte count into size, so the next attempt
    // allocates that much, rounded up to whole 8-byte words: 15000 bytes gives 1875 words. After
    // three overflows the result is still ERROR_BUFFER_OVERFLOW and the function returns empty.
    buffer.assign((size + 7) / 8, 0);
    result = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_INCLUDE_PREFIX, nullptr,
                                  reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data()), &size);
  }
  if (result != ERROR_SUCCESS) {
    LOG(WARNING) << "getIpAddress: GetAdaptersAddresses failed: [" << result << "]";
    return std::string();
  }
  std::string ipv4;
  std::string ipv6;
  for (auto* adapter = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data()); adapter;
       adapter = adapter->Next) {
    if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
      continue;
    for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
      // Only preferred addresses count; tentative, duplicate or deprecated ones are skipped, as
      // are entries without a socket address.
      if (unicast->DadState != IpDadStatePreferred || !unicast->Address.lpSockaddr) continue;
      // 65 bytes holds the longest IPv6 text form with its terminating null.
      char text[65] = {};
      const ADDRESS_FAMILY family = unicast->Address.lpSockaddr->sa_family;
      if (family == AF_INET && ipv4.empty()) {
        auto* address = reinterpret_cast<SOCKADDR_IN*>(unicast->Address.lpSockaddr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text))) ipv4 = text;
      } else if (family == AF_INET6 && ipv6.empty()) {
        auto* address = reinterpret_cast<SOCKADDR_IN6*>(unicast->Address.lpSockaddr);
        if (inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof(text))) ipv6 = text;
      }
    }
    // An IPv4 address ends the search at once; an IPv6 address found earlier is kept only as a
    // fallback while later adapters are still searched for IPv4.
    if (!ipv4.empty()) break;
  }
  return ipv4.empty() ? ipv6 : ipv4;
}

unsigned GetTotalPhysicalMemoryMB() {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof(status);
  if (!GlobalMemoryStatusEx(&status)) return 0;
  // Shifting the byte count right by 20 gives whole MiB, rounded down: 17179869184 bytes gives
  // 16384. A failed query gives 0.
  return static_cast<std::uint32_t>(status.ullTotalPhys >> 20);
}

std::string GetOSName() { return "Windows"; }

std::string machineName() {
  // Wide names in UTF-8: the ANSI forms would lose characters outside the code page.
  WCHAR name[kComputerNameLength] = {};
  DWORD size = kComputerNameLength;
  // size is an in/out count, so it is reset before the second try; the NetBIOS name is used only
  // when the DNS host name cannot be read.
  if (GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return WideToUtf8(name);
  size = kComputerNameLength;
  if (GetComputerNameW(name, &size)) return WideToUtf8(name);
  LOG(WARNING) << "machineName: unable to retrieve computer name";
  return "Node name not found";
}

std::string GetLoginUserName() {
  WCHAR name[kUserNameLength] = {};
  DWORD size = kUserNameLength;
  if (!GetUserNameW(name, &size)) return std::string();
  return WideToUtf8(name);
}

std::string GetOcOSArchName() { return GetOcOS() + "64"; }

std::string GetOcOS() {
  // Built once on the first call; the initialisation of a function-local static is thread-safe.
  static const std::string oc_os = kOcOS;
  return oc_os;
}
