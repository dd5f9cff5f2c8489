#include "app/simulated_world.h"

#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/run_timeline.h"
#include "app/scenario.h"
#include "app/simulated_disk.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "platform/win/winerror.h"

namespace bootstrap {

namespace {

std::FILE* g_log_file = nullptr;

// The engine's log lines go to ORVEL_LOG_FILE when it is set (every process of the run appends),
// and tell the timeline when the configuration has loaded.
void WatchLog() {
  if (const char* path = Env("ORVEL_LOG_FILE")) g_log_file = std::fopen(path, "a");
  cef_sim::SetLogSink([](const cef_sim::LogRecord& record) {
    const std::string line = cef_sim::FormatLogRecord(record);
    if (g_log_file) {
      std::fprintf(g_log_file, "%s\n", line.c_str());
      std::fflush(g_log_file);
    } else {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
    // Read again for each configuration text the page sends: told once, the file's.
    static bool loaded_told = false;
    if (!loaded_told && record.message.rfind("Read ORVEL configuration", 0) == 0) {
      loaded_told = true;
      Timeline("configuration loaded");
    }
  });
}

// The bundled testing web application, served at the loader address (toolkitUrl) of the bundled
// configuration beside the executable. The address it is served at, or empty.
std::string ServeBundledSite(const std::filesystem::path& here) {
  std::string folder = ORVEL_DEMO_SITE_DIR;
  if (const char* site = Env("ORVEL_SITE_DIR")) folder = site;
  std::ifstream in(here / "OrvelConfiguration.json");
  Json::Value root;
  Json::CharReaderBuilder reader;
  std::string errors;
  if (!in || !Json::parseFromStream(reader, in, &root, &errors) || !root.isObject()) return "";
  std::string address = root.get("toolkitUrl", "").asString();
  if (address.empty()) return "";
  if (address.back() != '/') address += '/';
  cef_sim::ServeSiteFolder(address, folder);
  return address;
}

// The library's data resources, as its resource script lists them (compiled into the library on
// Windows).
void AddLibraryResources(HMODULE module) {
  const std::filesystem::path folder = ORVEL_RESOURCE_DIR;
  std::ifstream script(folder / "library_resources.txt");
  std::string line;
  while (std::getline(script, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const int id = std::atoi(line.substr(0, space).c_str());
    std::ifstream file(folder / line.substr(space + 1), std::ios::binary);
    if (id <= 0 || !file) {
      std::fprintf(stderr, "library resource missing: %s\n", line.c_str());
      continue;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    win_sim::AddResource(module, 256, static_cast<WORD>(id), bytes);
  }
}
}  // namespace

void SetUpWorld(const std::string& executable, const std::string& library) {
  WatchLog();
  const std::filesystem::path disk = SetUpDisk(executable, library);
  // Pages run in renderer processes: this executable again, with "--type=renderer".
  cef_sim::SetStartRenderers(true);
  ObserveRun(ServeBundledSite(std::filesystem::path(executable).parent_path()));
  win_sim::SetClockFollowsRealTime(true);
  cef_sim::SetUseVirtualClock(false);

  // The library's string table, compiled into the library on Windows.
  HMODULE module = GetModuleHandleW(L"OrvelCorvane.dll");
  win_sim::AddStringResource(module, 101, L"ORVELCORVANE");
  win_sim::AddStringResource(module, 103, L"orvelcorvane");
  AddLibraryResources(module);

  if (const char* monitors = Env("ORVEL_MONITORS")) {
    for (int i = 1; i < std::atoi(monitors); ++i) {
      const LONG left = 1920 * i;
      win_sim::AddMonitor(RECT{left, 0, left + 1920, 1080}, RECT{left, 0, left + 1920, 1040});
    }
  }
  Timeline("simulated desktop: " + std::to_string(win_sim::Monitors().size()) +
           " monitor(s), drives under " + disk.string());
  if (const char* code = Env("ORVEL_REFUSE_ENGINE")) cef_sim::InjectInitializeRefusal(std::atoi(code));
  if (Env("ORVEL_GAMEBAR_FAILS")) {
    win_sim::FailRuntimeCall(win_sim::RuntimeCall::kActivateGameBar, E_FAIL);
  }
}

}  // namespace bootstrap
