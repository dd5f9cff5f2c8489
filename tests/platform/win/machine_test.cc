// The simulated machine's facts as the Windows calls report them: buffer sizes, record layouts,
// looked-up functions and injected failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/errhandlingapi.h"
#include "platform/win/iphlpapi.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/ntdef.h"
#include "platform/win/sim/machine_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/sysinfoapi.h"
#include "platform/win/winbase.h"
#include "platform/win/winerror.h"
#include "platform/win/ws2tcpip.h"

namespace {

// Resets the simulation on both sides of each test, so each test starts from the default machine
// and leaves it that way.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { win_sim::Reset(); }
  void TearDown() override { win_sim::Reset(); }
};

// Every adapter as "name up|down type: address/dad ...".
std::vector<std::string> ListAdapters(ULONG family) {
  // Uses the two-call size protocol, in which a null buffer makes the call report the needed byte
  // count through size along with ERROR_BUFFER_OVERFLOW.
  ULONG size = 0;
  EXPECT_EQ(GetAdaptersAddresses(family, GAA_FLAG_INCLUDE_PREFIX, nullptr, nullptr, &size),
            ERROR_BUFFER_OVERFLOW);
  // Whole uint64_t words keep the records 8-byte aligned; rounding up, a size of 300 gives 38
  // words, or 304 bytes.
  std::vector<std::uint64_t> buffer((size + 7) / 8);
  auto* records = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data());
  // A buffer one byte short must still overflow and must write the exact needed size back.
  ULONG too_small = size - 1;
  EXPECT_EQ(GetAdaptersAddresses(family, 0, nullptr, records, &too_small), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(too_small, size);
  EXPECT_EQ(GetAdaptersAddresses(family, 0, nullptr, records, &size), ERROR_SUCCESS);
  std::vector<std::string> adapters;
  for (auto* a = records; a; a = a->Next) {
    std::string text = std::string(a->AdapterName) +
                       (a->OperStatus == IfOperStatusUp ? " up " : " down ") +
                       std::to_string(a->IfType) + ":";
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      char address[65] = {};
      // inet_ntop takes the raw address bytes, so the sockaddr is cast according to its family to
      // reach sin_addr or sin6_addr.
      const void* bytes =
          u->Address.lpSockaddr->sa_family == AF_INET
              ? static_cast<const void*>(
                    &reinterpret_cast<SOCKADDR_IN*>(u->Address.lpSockaddr)->sin_addr)
              : &reinterpret_cast<SOCKADDR_IN6*>(u->Address.lpSockaddr)->sin6_addr;
      EXPECT_TRUE(inet_ntop(u->Address.lpSockaddr->sa_family, bytes, address, sizeof(address)));
      text += std::string(" ") + address + "/" + std::to_string(u->DadState);
    }
    adapters.push_back(text);
  }
  return adapters;
}

TEST_F(MachineTest, AdaptersAreLaidOutInTheCallersBufferByFamily) {
  // Each adapter is given as name, interface type, operational status and addresses; as the
  // expected strings show, status 1 is up, 2 is down, and an address given without a DAD state
  // reports 4.
  win_sim::SetNetworkAdapters({{"wifi", 71, 2, {{"192.168.0.7", 1}, {"2001:db8:0:0:0:0:0:1"}}},
                               {"eth", 6, 1, {{"fe80::a:0:0:1"}, {"10.0.0.2"}}}});
  // IPv6 texts come back in inet_ntop's compressed form, so 2001:db8:0:0:0:0:0:1 reads as
  // 2001:db8::1.
  EXPECT_EQ(ListAdapters(AF_UNSPEC),
            (std::vector<std::string>{"wifi down 71: 192.168.0.7/1 2001:db8::1/4",
                                      "eth up 6: fe80::a:0:0:1/4 10.0.0.2/4"}));
  // Filtering to AF_INET drops the IPv6 addresses but keeps both adapters in their order.
  EXPECT_EQ(ListAdapters(AF_INET),
            (std::vector<std::string>{"wifi down 71: 192.168.0.7/1", "eth up 6: 10.0.0.2/4"}));
  win_sim::SetNetworkAdapters({});
  ULONG size = 0;
  // With no adapters, the size query gives ERROR_NO_DATA instead of a buffer overflow.
  EXPECT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, &size), ERROR_NO_DATA);
  win_sim::FailSystemFunction("GetAdaptersAddresses", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, &size), ERROR_NOT_ENOUGH_MEMORY);
}

TEST_F(MachineTest, AddressTextsNeedRoomForTheirNul) {
  IN_ADDR address = {};
  address.S_un.S_b[0] = 192;
  address.S_un.S_b[3] = 1;
  char text[16];
  EXPECT_STREQ(inet_ntop(AF_INET, &address, text, sizeof(text)), "192.0.0.1");
  EXPECT_EQ(inet_ntop(AF_INET, &address, text, 9), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(inet_ntop(7, &address, text, sizeof(text)), nullptr);
  EXPECT_EQ(GetLastError(), WSAEAFNOSUPPORT);
}

TEST_F(MachineTest, NamesReportTheSizesWindowsReports) {
  win_sim::MachineFacts facts;
  facts.dns_host_name = L"Prüfraum-7";
  facts.netbios_name = L"PRUEFRAUM-7";
  facts.user_name = L"Åsa";
  win_sim::SetMachineFacts(facts);
  WCHAR buffer[64];
  // Five units cannot hold the ten-unit DNS name; the failed call writes the needed size back, so
  // the retry uses it.
  DWORD size = 5;
  EXPECT_FALSE(GetComputerNameExW(ComputerNameDnsHostname, buffer, &size));
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  EXPECT_EQ(size, 11u);  // with the NUL
  EXPECT_TRUE(GetComputerNameExW(ComputerNameDnsHostname, buffer, &size));
  EXPECT_EQ(size, 10u);  // without it
  EXPECT_EQ(std::wstring(buffer), L"Prüfraum-7");
  // size was overwritten with the name length, so it is set back to the buffer's capacity before
  // the next call.
  size = 64;
  EXPECT_TRUE(GetComputerNameW(buffer, &size));
  EXPECT_EQ(std::wstring(buffer), L"PRUEFRAUM-7");
  // GetUserNameW counts the NUL both ways: the three-character name asks for four on failure and
  // reports four on success.
  size = 2;
  EXPECT_FALSE(GetUserNameW(buffer, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 4u);
  EXPECT_TRUE(GetUserNameW(buffer, &size));
  EXPECT_EQ(size, 4u);  // with the NUL
  EXPECT_EQ(std::wstring(buffer), L"Åsa");
}

TEST_F(MachineTest, VersionsDifferByHowTheyAreAsked) {
  using RtlGetVersionFunction = NTSTATUS (*)(PRTL_OSVERSIONINFOEXW);
  FARPROC found = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion");
  ASSERT_TRUE(found);
  auto rtl_get_version = reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(found));
  OSVERSIONINFOEXW record = {};
  record.dwOSVersionInfoSize = sizeof(record);
  // RtlGetVersion, reached through GetProcAddress, reports the real version, 10 build 22631.
  EXPECT_EQ(rtl_get_version(&record), STATUS_SUCCESS);
  EXPECT_EQ(record.dwMajorVersion, 10u);
  EXPECT_EQ(record.dwBuildNumber, 22631u);
  EXPECT_EQ(record.wProductType, VER_NT_WORKSTATION);
  // Without a compatibility manifest GetVersionExW reports Windows 8.
  EXPECT_TRUE(GetVersionExW(&record));
  EXPECT_EQ(record.dwMajorVersion, 6u);
  EXPECT_EQ(record.dwMinorVersion, 2u);
  // A size field smaller than the record makes GetVersionExW fail.
  record.dwOSVersionInfoSize = 12;
  EXPECT_FALSE(GetVersionExW(&record));
  // Functions are found in their own library only, and not once removed.
  EXPECT_FALSE(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "RtlGetVersion"));
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process2"));
  // Removing a function makes later lookups of it fail in its own library too.
  win_sim::RemoveSystemFunction("IsWow64Process2");
  EXPECT_FALSE(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process2"));
}

TEST_F(MachineTest, MemoryNeedsTheRecordSize) {
  MEMORYSTATUSEX status = {};
  // dwLength is still zero, so the call is refused until it holds sizeof(status).
  EXPECT_FALSE(GlobalMemoryStatusEx(&status));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  status.dwLength = sizeof(status);
  EXPECT_TRUE(GlobalMemoryStatusEx(&status));
  // The simulated machine reports 16 GiB of physical memory, that is, 16 shifted left by 30 bytes.
  EXPECT_EQ(status.ullTotalPhys, 16ull << 30);
}

}  // namespace
