// The platform-information report built from the simulated machine and the configuration store,
// as text and as the page receives it.
#include <gtest/gtest.h>

#include <memory>

#include <json/reader.h>

#include "bridge/platform_info_win.h"
#include "config/orvel_configuration.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/sim/machine_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/winerror.h"
#include "tests/bridge/bridge_test_support.h"

namespace orvel_test {
namespace {

using client::PageBridge;
using win_sim::NetworkAdapter;

// Fourteen text keys and three permission flags. SetUp blanks each of them because the
// configuration is a process-wide singleton whose values would otherwise leak between tests.
const char* const kConfigStrings[] = {
    "fenwarUrl",  "contentCache", "deviceId",       "districtId",       "districtName",
    "httpsProxy", "orgUnitId",    "orgUnitName",    "prumilDeviceId",   "prumilDeviceName",
    "schoolId",   "schoolName",   "startupUrl",     "updateUrl"};
const char* const kConfigPermissions[] = {"autoUpdate", "contentCacheEnable",
                                          "loadSimulationEnable"};

class PlatformInfoTest : public PageTest {
 protected:
  // win_sim::Reset restores the simulated machine that the report's fixed values come from.
  // ResetOSInfoForTesting clears the cached operating-system texts, which would otherwise keep an
  // earlier test's version.
  void SetUp() override {
    PageTest::SetUp();
    win_sim::Reset();
    ResetOSInfoForTesting();
    OrvelConfiguration& config = OrvelConfiguration::Instance();
    for (const char* key : kConfigStrings) config.SetConfig(key, "");
    for (const char* name : kConfigPermissions) config.SetPermission(name, false);
  }
  // Resetting again undoes functions that a test removed or made fail, so later suites see a
  // working simulated machine.
  void TearDown() override {
    win_sim::Reset();
    ResetOSInfoForTesting();
    PageTest::TearDown();
  }

  // Each call builds the report afresh. If parsing fails, the test fails and prints the raw text.
  static Json::Value Report() {
    Json::Value report;
    std::string errors;
    const std::string text = GetPlatformInfoJson();
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &report, &errors)) << text;
    return report;
  }

  // Only the version, product type, edition and architecture fields are set. All other fields keep
  // MachineFacts's defaults.
  static void SetVersion(DWORD major, DWORD minor, DWORD build, BYTE product_type, DWORD edition,
                         WORD architecture) {
    win_sim::MachineFacts facts;
    facts.major_version = major;
    facts.minor_version = minor;
    facts.build_number = build;
    facts.product_type = product_type;
    facts.edition = edition;
    facts.processor_architecture = architecture;
    win_sim::SetMachineFacts(facts);
  }
};

// Members come out sorted by byte value, so upper-case keys such as "FENWAR_url" and "RAM" come
// before lower-case ones, on one line with no spaces. FENWAR_url copies fenwarUrl, internalIp
// copies ipAddress and machine copies machineName. The quotes in schoolName are escaped.
TEST_F(PlatformInfoTest, TheReportIsOneLineWithItsMembersInByteOrder) {
  OrvelConfiguration& config = OrvelConfiguration::Instance();
  config.SetConfig("fenwarUrl", "https://fenwar.example.org/");
  config.SetConfig("schoolName", "Lincoln \"High\"");
  config.SetConfig("startupUrl", "https://exam.example.org/start");
  config.SetPermission("autoUpdate", true);

  const std::string text = GetPlatformInfoJson();
  // The build's own commit: eight lower-case hexadecimal digits.
  const std::string hash = Report()["clientCommitHash"].asString();
  EXPECT_EQ(hash.size(), 8u);
  EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos) << hash;
  EXPECT_EQ(text,
            "{\"FENWAR_url\":\"https://fenwar.example.org/\",\"RAM\":16384,\"autoUpdate\":true,"
            "\"clientCommitHash\":\"" + hash + "\",\"clientLibCommitHash\":\"\","
            "\"client_version\":\"17.0.1\",\"contentCache\":\"\",\"contentCacheEnable\":false,"
            "\"deviceId\":\"\",\"districtId\":\"\",\"districtName\":\"\","
            "\"fenwarUrl\":\"https://fenwar.example.org/\",\"httpsProxy\":\"\","
            "\"installPath\":\".\",\"internalIp\":\"10.20.30.40\",\"ipAddress\":\"10.20.30.40\","
            "\"ktOSArchName\":\"TamberlinVersion.Windows64\",\"loadSimulationEnable\":false,"
            "\"machine\":\"exam-pc-07\",\"machineName\":\"exam-pc-07\","
            "\"minorVersion\":\"0127\",\"oc_os\":\"TamberlinVersion.Windows\","
            "\"orgUnitId\":\"\",\"orgUnitName\":\"\",\"os_arch\":\"X64\","
            "\"os_description\":\"Microsoft Windows 11 Professional, 64-bit\","
            "\"os_name\":\"Windows\",\"os_role\":\"desktop\",\"os_version\":\"10.0.22631\","
            "\"prumilDeviceId\":\"\",\"prumilDeviceName\":\"\",\"schoolId\":\"\","
            "\"schoolName\":\"Lincoln \\\"High\\\"\","
            "\"startupUrl\":\"https://exam.example.org/start\",\"updateUrl\":\"\","
            "\"username\":\"student\"}");
  // Besides the fixed text, this checks the member count that the page-side test below also relies
  // on.
  EXPECT_EQ(Report().size(), 36u);
}

TEST_F(PlatformInfoTest, NoConfigurationGivesEmptyStringsAndFalse) {
  const Json::Value report = Report();
  for (const char* key : kConfigStrings) EXPECT_EQ(report[key], Json::Value("")) << key;
  EXPECT_EQ(report["FENWAR_url"], Json::Value(""));
  for (const char* name : kConfigPermissions) EXPECT_EQ(report[name], Json::Value(false)) << name;
}

// Megabytes are whole mebibytes rounded down. 8 GiB plus 1 MiB minus one byte is 8589934592 +
// 1048575 bytes, which is just short of 8193 MiB, so the report gives 8192.
TEST_F(PlatformInfoTest, MemoryIsReportedInWholeMebibytes) {
  win_sim::MachineFacts facts;
  facts.total_physical_bytes = (8ull << 30) + (1ull << 20) - 1;
  win_sim::SetMachineFacts(facts);
  EXPECT_EQ(Report()["RAM"].asUInt(), 8192u);
  facts.total_physical_bytes = 5000ull << 30;  // more than 4 GiB of MiB still fits 32 bits
  win_sim::SetMachineFacts(facts);
  EXPECT_EQ(Report()["RAM"].asUInt(), 5000u * 1024u);
}

// The cases show the rules. Major version 10 is named Windows 11 from build 22000 on, so 21999
// stays Windows 10. Server and domain-controller product types give the server role. Architecture
// 0 gives "32-bit", 9 and 12 give "64-bit", and 5 adds no suffix. Version 5.1 is not recognized
// and gets an empty version, yet its role is still desktop.
TEST_F(PlatformInfoTest, OperatingSystemDescriptionVersionAndRole) {
  struct Case {
    DWORD major, minor, build;
    BYTE product_type;
    DWORD edition;
    WORD architecture;
    const char* description;
    const char* version;
    const char* role;
  } cases[] = {
      {10, 0, 19045, VER_NT_WORKSTATION, 4, 9, "Microsoft Windows 10 Enterprise Edition, 64-bit",
       "10.0.19045", "desktop"},
      {10, 0, 22000, VER_NT_WORKSTATION, 101, 12, "Microsoft Windows 11 Home, 64-bit",
       "10.0.22000", "desktop"},
      {10, 0, 21999, VER_NT_WORKSTATION, 179, 0, "Microsoft Windows 10 Home N (S Mode), 32-bit",
       "10.0.21999", "desktop"},
      {6, 3, 9600, VER_NT_WORKSTATION, 48, 5, "Microsoft Windows 6.3 Professional",
       "6.3.9600", "desktop"},
      {10, 0, 20348, VER_NT_SERVER, 8, 9, "Microsoft Windows Server Datacenter Edition, 64-bit",
       "10.0.20348", "server"},
      {10, 0, 17763, VER_NT_DOMAIN_CONTROLLER, 80, 9,
       "Microsoft Windows Server Datacenter Edition (Evaluation), 64-bit", "10.0.17763",
       "server"},
      {5, 1, 2600, VER_NT_WORKSTATION, 48, 0, "Unable to locate this Operating System.", "",
       "desktop"},
  };
  for (const Case& c : cases) {
    // The texts are cached after the first read, so each case must clear the cache before changing
    // the machine.
    ResetOSInfoForTesting();
    SetVersion(c.major, c.minor, c.build, c.product_type, c.edition, c.architecture);
    const Json::Value report = Report();
    EXPECT_EQ(report["os_description"].asString(), c.description) << c.build;
    EXPECT_EQ(report["os_version"].asString(), c.version) << c.build;
    EXPECT_EQ(report["os_role"].asString(), c.role) << c.build;
  }
}

// Edition 200 has no name, so the description says "Edition (Unknown)" and the log shows 200 as c8
// in hexadecimal. The workstation line must appear exactly once, and the server line at warning
// level.
TEST_F(PlatformInfoTest, AnUnlistedEditionIsUnknownAndLoggedInHexadecimal) {
  cef_sim::ScopedLogCapture log;
  SetVersion(10, 0, 22631, VER_NT_WORKSTATION, 200, 9);
  EXPECT_EQ(GetOSDescription(), "Microsoft Windows 11 Edition (Unknown), 64-bit");
  EXPECT_EQ(log.Count("Unrecognized workstation dwType: 0x [c8]"), 1u);
  ResetOSInfoForTesting();
  SetVersion(10, 0, 20348, VER_NT_SERVER, 200, 9);
  EXPECT_EQ(GetOSDescription(), "Microsoft Windows Server Edition (Unknown), 64-bit");
  EXPECT_TRUE(log.Contains("Unrecognized server dwType: 0x [c8]", cef_logging::LOGGING_WARNING));
}

// Version and description keep their first values after the machine changes, but OSRole reads the
// machine again on each call.
TEST_F(PlatformInfoTest, TheOperatingSystemTextsAreReadOnceThenCached) {
  EXPECT_EQ(GetOSVersion(), "10.0.22631");
  SetVersion(10, 0, 19045, VER_NT_WORKSTATION, 4, 9);
  EXPECT_EQ(GetOSVersion(), "10.0.22631");
  EXPECT_EQ(GetOSDescription(), "Microsoft Windows 11 Professional, 64-bit");
  // The role is read afresh.
  SetVersion(10, 0, 20348, VER_NT_SERVER, 8, 9);
  EXPECT_EQ(OSRole(), "server");
}

// Without RtlGetVersion the report falls back to the version the process is manifested for,
// 6.2.9200, and keeps the edition and architecture.
TEST_F(PlatformInfoTest, WithoutRtlGetVersionTheManifestedVersionIsReported) {
  win_sim::RemoveSystemFunction("RtlGetVersion");
  EXPECT_EQ(GetOSVersion(), "6.2.9200");
  EXPECT_EQ(GetOSDescription(), "Microsoft Windows 6.2 Professional, 64-bit");
  EXPECT_EQ(OSRole(), "desktop");
}

// When both version queries fail, the role is "unknown" rather than "desktop", as it is for an old
// but readable version. The failure is not cached, so the version is found once the machine works
// again.
TEST_F(PlatformInfoTest, AnUnreadableVersionDegradesAndIsTriedAgainLater) {
  cef_sim::ScopedLogCapture log;
  win_sim::FailSystemFunction("RtlGetVersion", 0xC0000001);
  win_sim::FailSystemFunction("GetVersionExW", ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetOSDescription(), "Unable to locate this Operating System.");
  EXPECT_EQ(GetOSVersion(), "");
  EXPECT_EQ(OSRole(), "unknown");
  EXPECT_TRUE(log.Contains("OSRole: unable to retrieve OS version info",
                           cef_logging::LOGGING_WARNING));
  win_sim::Reset();
  EXPECT_EQ(GetOSVersion(), "10.0.22631");
}

// The native machine type is used when it is AMD64, ARM64 or I386. Any other native type, such as
// ARMNT here, or a missing IsWow64Process2 falls back to the processor architecture and logs the
// same warning. Processor architecture 5 maps to "unknown". The log is captured per case, so each
// check sees only that case's lines.
TEST_F(PlatformInfoTest, ArchitectureFromTheNativeMachineElseTheProcessor) {
  struct Case {
    const char* removed;  // a function the Windows version lacks, or null
    USHORT native_machine;
    WORD processor_architecture;
    const char* expected;
    bool falls_back;
  } cases[] = {
      {nullptr, IMAGE_FILE_MACHINE_AMD64, 9, "X64", false},
      {nullptr, IMAGE_FILE_MACHINE_ARM64, 12, "ARM64", false},
      {nullptr, IMAGE_FILE_MACHINE_I386, 0, "X86", false},
      {nullptr, 0x01c4 /* ARMNT */, 12, "ARM64", true},
      {"IsWow64Process2", IMAGE_FILE_MACHINE_AMD64, 12, "ARM64", true},
      {"IsWow64Process2", IMAGE_FILE_MACHINE_AMD64, 5 /* ARM */, "unknown", true},
  };
  for (const Case& c : cases) {
    win_sim::Reset();
    cef_sim::ScopedLogCapture log;
    win_sim::MachineFacts facts;
    facts.native_machine = c.native_machine;
    facts.processor_architecture = c.processor_architecture;
    win_sim::SetMachineFacts(facts);
    if (c.removed) win_sim::RemoveSystemFunction(c.removed);
    EXPECT_EQ(GetArchitecture(), c.expected) << c.expected;
    EXPECT_EQ(log.Contains("GetArchitecture: IsWow64Process2 not available, falling back to "
                           "GetNativeSystemInfo",
                           cef_logging::LOGGING_WARNING),
              c.falls_back)
        << c.expected;
  }
  // Without GetNativeSystemInfo the process's own view serves.
  win_sim::Reset();
  // The process's own view reports X64 even with both functions gone.
  win_sim::RemoveSystemFunction("IsWow64Process2");
  win_sim::RemoveSystemFunction("GetNativeSystemInfo");
  EXPECT_EQ(GetArchitecture(), "X64");
}

// Adapters that are down (status 2) and loopback adapters are skipped. Tentative, duplicate and
// deprecated addresses (states 1 to 3) are skipped too. The first IPv4 address of any active
// adapter wins over an IPv6 address seen earlier, even in an earlier adapter. IPv6 is reported
// only when no IPv4 address qualifies, and with nothing left the report gets an empty string.
TEST_F(PlatformInfoTest, TheAddressIsTheFirstPreferredIPv4OfAnActiveAdapterElseIPv6) {
  const NetworkAdapter loopback{"lo", 24, 1, {{"127.0.0.1"}, {"::1"}}};
  struct Case {
    const char* name;
    std::vector<NetworkAdapter> adapters;
    const char* expected;
  } cases[] = {
      {"IPv6-only active, IPv4 disconnected",
       {loopback, {"wifi", 71, 2, {{"192.168.1.5"}}}, {"eth", 6, 1, {{"2001:db8::5"}}}},
       "2001:db8::5"},
      {"first active IPv6 only, second IPv4",
       {{"eth", 6, 1, {{"2001:db8::7"}}}, {"wifi", 71, 1, {{"fe80::2"}, {"192.168.1.9"}}}},
       "192.168.1.9"},
      {"loopback only", {loopback}, ""},
      {"tentative and duplicate addresses are skipped",
       {{"eth", 6, 1, {{"10.0.0.1", 1}, {"10.0.0.2", 2}, {"10.0.0.3", 3}, {"10.0.0.4"}}}},
       "10.0.0.4"},
      {"the first IPv4 wins over later adapters",
       {{"a", 6, 1, {{"10.1.1.1"}}}, {"b", 6, 1, {{"10.2.2.2"}}}}, "10.1.1.1"},
      {"no adapters", {}, ""},
  };
  for (const Case& c : cases) {
    win_sim::SetNetworkAdapters(c.adapters);
    const Json::Value report = Report();
    EXPECT_EQ(report["ipAddress"].asString(), c.expected) << c.name;
    EXPECT_EQ(report["internalIp"].asString(), c.expected) << c.name;
  }
}

// Two hundred inactive adapters make the answer too large for the first buffer, so the query has
// to be repeated with a larger one. The only active adapter comes last. i % 250 keeps each last
// octet valid.
TEST_F(PlatformInfoTest, ManyAdaptersNeedALargerBufferAndStillAnswer) {
  std::vector<NetworkAdapter> adapters;
  for (int i = 0; i < 200; ++i) {
    adapters.push_back(
        {"down " + std::to_string(i), 6, 2, {{"10.9.0." + std::to_string(i % 250)}}});
  }
  adapters.push_back({"up", 6, 1, {{"172.16.4.2"}}});
  win_sim::SetNetworkAdapters(adapters);
  EXPECT_EQ(getIpAddress(), "172.16.4.2");
}

TEST_F(PlatformInfoTest, AFailedAdapterQueryGivesNoAddressAndALogLine) {
  cef_sim::ScopedLogCapture log;
  // The failure code, 8, appears in brackets in the warning, and no address is reported.
  win_sim::FailSystemFunction("GetAdaptersAddresses", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(getIpAddress(), "");
  EXPECT_TRUE(log.Contains("getIpAddress: GetAdaptersAddresses failed: [8]",
                           cef_logging::LOGGING_WARNING));
}

// Failures add up because nothing resets in between. If the DNS name fails, the upper-case NetBIOS
// name serves. If that fails too, the fixed text is returned with a warning. A failed user-name
// query gives an empty string.
TEST_F(PlatformInfoTest, ComputerNameFallsBackToNetBiosThenToAFixedText) {
  cef_sim::ScopedLogCapture log;
  win_sim::FailSystemFunction("GetComputerNameExW", ERROR_ACCESS_DENIED);
  EXPECT_EQ(machineName(), "EXAM-PC-07");
  win_sim::FailSystemFunction("GetComputerNameW", ERROR_ACCESS_DENIED);
  EXPECT_EQ(machineName(), "Node name not found");
  EXPECT_TRUE(log.Contains("machineName: unable to retrieve computer name",
                           cef_logging::LOGGING_WARNING));
  win_sim::FailSystemFunction("GetUserNameW", ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetLoginUserName(), "");
}

// The wide Windows names reach the report as UTF-8, including a character outside the Basic
// Multilingual Plane. Quotes and apostrophes in the configuration also survive both the report's
// JSON and the page script.
TEST_F(PlatformInfoTest, NonAsciiNamesReachThePageIntact) {
  win_sim::MachineFacts facts;
  facts.dns_host_name = L"Prüfraum-Straße-7";
  facts.user_name = L"Åsa Ñúñez 学生 \U0001F393";
  win_sim::SetMachineFacts(facts);
  OrvelConfiguration::Instance().SetConfig("schoolName", "École \"Ste-Thérèse\" '1'");
  const Json::Value report = Report();
  EXPECT_EQ(report["machineName"].asString(), "Prüfraum-Straße-7");
  EXPECT_EQ(report["username"].asString(), "Åsa Ñúñez 学生 \U0001F393");

  // The page gets the report as a JSON string, which it parses itself.
  LoadTestingApp();
  // The emit script itself evaluates to undefined. The page then parses the string it received and
  // finds all 36 members.
  EXPECT_EQ(Run(PageBridge::PlatformInfoResponseScript(GetPlatformInfoJson())), "undefined");
  EXPECT_EQ(Run("ORVEL.eventBridge.receiver.events[0][0]"), "\"PlatformInfoResponse\"");
  EXPECT_EQ(Run("typeof ORVEL.eventBridge.receiver.events[0][1]"), "\"string\"");
  EXPECT_EQ(Run("var r = JSON.parse(ORVEL.eventBridge.receiver.events[0][1]);"
                " [r.machine, r.username, r.schoolName, Object.keys(r).length]"),
            "[\"Prüfraum-Straße-7\",\"Åsa Ñúñez 学生 🎓\",\"École \\\"Ste-Thérèse\\\" '1'\",36]");
}

}  // namespace
}  // namespace orvel_test
