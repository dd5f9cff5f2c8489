// Milliseconds of the simulated desktop's virtual clock.
#pragma once

#include "platform/win/windef.h"

DWORD GetTickCount();
ULONGLONG GetTickCount64();

// --- Memory, processor, version and computer name of the simulated machine (win_sim::Machine) ---

struct MEMORYSTATUSEX {
  DWORD dwLength;  // sizeof(MEMORYSTATUSEX), set by the caller
  DWORD dwMemoryLoad;
  ULONGLONG ullTotalPhys;
  ULONGLONG ullAvailPhys;
  ULONGLONG ullTotalPageFile;
  ULONGLONG ullAvailPageFile;
  ULONGLONG ullTotalVirtual;
  ULONGLONG ullAvailVirtual;
  ULONGLONG ullAvailExtendedVirtual;
};
using LPMEMORYSTATUSEX = MEMORYSTATUSEX*;
// Fails with ERROR_INVALID_PARAMETER when dwLength is not the record's size.
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX buffer);

constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xffff;

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;
// The processor as this process sees it (x86 under emulation) and as the machine has it.
void GetSystemInfo(LPSYSTEM_INFO system_info);
void GetNativeSystemInfo(LPSYSTEM_INFO system_info);

struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;  // sizeof(OSVERSIONINFOEXW), set by the caller
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
using LPOSVERSIONINFOEXW = OSVERSIONINFOEXW*;
// Fails with ERROR_INVALID_PARAMETER for another record size. Unlike RtlGetVersion it reports the
// version the program is manifested for: 6.2 build 9200 for a program without a manifest.
BOOL GetVersionExW(LPOSVERSIONINFOEXW version_information);
// The edition (a PRODUCT_ number) of the given version; 0 (PRODUCT_UNDEFINED) when none fits.
BOOL GetProductInfo(DWORD os_major_version, DWORD os_minor_version, DWORD sp_major_version,
                    DWORD sp_minor_version, PDWORD returned_product_type);

enum COMPUTER_NAME_FORMAT {
  ComputerNameNetBIOS = 0,
  ComputerNameDnsHostname = 1,
};
// `size` in characters: the buffer's on entry; on success the name's length without the NUL; when
// the buffer is too small, ERROR_MORE_DATA and the size needed with the NUL.
BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT name_type, LPWSTR buffer, LPDWORD size);
