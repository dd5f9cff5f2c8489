// The platform-information report: configuration values, build constants and machine facts.
#include <cstdio>

#include <json/writer.h>

#include "bridge/commit_stamp.h"
#include "bridge/platform_info_win.h"
#include "config/orvel_configuration.h"

namespace {

constexpr char kClientVersion[] = "17.0.1";
constexpr int kMinorVersion = 127;

std::string MinorVersionText() {
  char text[16];
  // "%04d" pads to four digits, so 127 becomes "0127".
  std::snprintf(text, sizeof(text), "%04d", kMinorVersion);
  return text;
}

}  // namespace

Json::Value BuildPlatformInfo() {
  OrvelConfiguration& configuration = OrvelConfiguration::Instance();
  auto config = [&configuration](const char* key) { return configuration.GetString(key); };
  Json::Value info(Json::objectValue);
  // Some values appear under two keys: this one again as "fenwarUrl", and the same holds for
  // internalIp/ipAddress and machine/machineName.
  info["FENWAR_url"] = config("fenwarUrl");
  // The cast makes the memory size an unsigned JSON integer.
  info["RAM"] = Json::Value(static_cast<Json::UInt>(GetTotalPhysicalMemoryMB()));
  // The permission values come from the static GetPermission, not from the configuration's string
  // values.
  info["autoUpdate"] = OrvelConfiguration::GetPermission("autoUpdate");
  info["clientCommitHash"] = kClientCommitHash;
  // This key is always written as an empty string.
  info["clientLibCommitHash"] = "";
  info["client_version"] = kClientVersion;
  info["contentCache"] = config("contentCache");
  info["contentCacheEnable"] = OrvelConfiguration::GetPermission("contentCacheEnable");
  info["deviceId"] = config("deviceId");
  info["districtId"] = config("districtId");
  info["districtName"] = config("districtName");
  info["fenwarUrl"] = config("fenwarUrl");
  info["httpsProxy"] = config("httpsProxy");
  // The install path is always reported as ".".
  info["installPath"] = ".";
  // getIpAddress is called separately for each of its two keys.
  info["internalIp"] = getIpAddress();
  info["ipAddress"] = getIpAddress();
  info["ktOSArchName"] = GetOcOSArchName();
  info["oc_os"] = GetOcOS();
  info["loadSimulationEnable"] = OrvelConfiguration::GetPermission("loadSimulationEnable");
  info["machine"] = machineName();
  info["machineName"] = machineName();
  info["minorVersion"] = MinorVersionText();
  info["orgUnitId"] = config("orgUnitId");
  info["orgUnitName"] = config("orgUnitName");
  info["os_arch"] = GetArchitecture();
  info["os_description"] = GetOSDescription();
  info["os_name"] = GetOSName();
  info["os_role"] = OSRole();
  info["os_version"] = GetOSVersion();
  info["prumilDeviceId"] = config("prumilDeviceId");
  info["prumilDeviceName"] = config("prumilDeviceName");
  info["schoolId"] = config("schoolId");
  info["schoolName"] = config("schoolName");
  info["startupUrl"] = config("startupUrl");
  info["updateUrl"] = config("updateUrl");
  info["username"] = GetLoginUserName();
  return info;
}

std::string GetPlatformInfoJson() {
  Json::StreamWriterBuilder builder;
  // Empty indentation writes the whole object on one line. Members come out sorted by key, so
  // "FENWAR_url" and "RAM" come before the lower-case keys.
  builder["indentation"] = "";
  return Json::writeString(builder, BuildPlatformInfo());
}
