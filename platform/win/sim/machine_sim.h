// Controls of the simulated machine for tests: memory, processor, Windows version and edition,
// computer and user names, network adapters, and system functions that an older Windows lacks or
// that fail. Reset by win_sim::Reset.
#pragma once

#include <string>
#include <vector>

#include "platform/win/windef.h"
#include "platform/win/winnt.h"

namespace win_sim {

// Defaults: a 64-bit Windows 11 Professional (10.0.22631) workstation with 16 GiB.
struct MachineFacts {
  ULONGLONG total_physical_bytes = 16ull << 30;
  // The machine's processor (GetNativeSystemInfo, IsWow64Process2's native machine).
  WORD processor_architecture = 9;  // PROCESSOR_ARCHITECTURE_AMD64
  USHORT native_machine = IMAGE_FILE_MACHINE_AMD64;
  // The true version (RtlGetVersion). GetVersionExW reports 6.2 build 9200, as for a program
  // without a compatibility manifest.
  DWORD major_version = 10;
  DWORD minor_version = 0;
  DWORD build_number = 22631;
  DWORD platform_id = VER_PLATFORM_WIN32_NT;
  BYTE product_type = VER_NT_WORKSTATION;
  DWORD edition = 48;  // GetProductInfo: PRODUCT_PROFESSIONAL
  std::wstring dns_host_name = L"exam-pc-07";
  std::wstring netbios_name = L"EXAM-PC-07";
  std::wstring user_name = L"student";
};
void SetMachineFacts(const MachineFacts& facts);
MachineFacts GetMachineFacts();

// A system function that GetProcAddress does not find ("IsWow64Process2", "GetNativeSystemInfo",
// "GetProductInfo" in kernel32.dll, "RtlGetVersion" in ntdll.dll).
void RemoveSystemFunction(const std::string& name);
// A system library that LoadLibraryW does not find ("d3dcompiler_47.dll").
void RemoveSystemLibrary(const std::wstring& name);
// A system function that fails with `error` as last error (NTSTATUS for RtlGetVersion; the
// result for GetAdaptersAddresses): "IsWow64Process2", "RtlGetVersion", "GetVersionExW",
// "GetAdaptersAddresses", "GetComputerNameExW", "GetComputerNameW", "GetUserNameW",
// "GlobalMemoryStatusEx", "GetMonitorInfoW".
void FailSystemFunction(const std::string& name, DWORD error);

struct UnicastAddress {
  std::string text;  // "192.168.1.20" or "fe80::1"
  int dad_state = 4;  // IpDadStatePreferred
};
struct NetworkAdapter {
  std::string name;
  ULONG if_type = 6;      // IF_TYPE_ETHERNET_CSMACD
  int oper_status = 1;    // IfOperStatusUp
  std::vector<UnicastAddress> addresses;
};
// The adapters in the order GetAdaptersAddresses lists them. Default: the loopback adapter
// (127.0.0.1, ::1), then an Ethernet adapter with 10.20.30.40 and fe80::1c2d:3e4f:5a6b:7c8d.
void SetNetworkAdapters(const std::vector<NetworkAdapter>& adapters);

}  // namespace win_sim
