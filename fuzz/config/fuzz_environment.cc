/*
 * Builds the configuration store that the fuzz targets share, once per process, on a scratch
 * simulated disk holding a one-member configuration file. It returns the process's
 * OrvelConfiguration::Instance, initialised with a do-nothing client, and any setup failure
 * aborts.
 */
#include "fuzz/config/fuzz_environment.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/orvel_configuration.h"
#include "lockdown/orvel_cef_client.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/sim/win_sim.h"
#include "tests/support/null_cef_client.h"

namespace {

// A function-local static, so RemoveDisk, which runs at exit, still finds the path set during
// setup.
std::filesystem::path& DiskRoot() {
  static std::filesystem::path root;
  return root;
}

void RemoveDisk() {
  std::error_code ignored;
  std::filesystem::remove_all(DiskRoot(), ignored);
}

}  // namespace

OrvelConfiguration& StartedConfiguration() {
  // The static initialiser runs this lambda on the first call only, and later calls return the
  // same store.
  static OrvelConfiguration& config = [] () -> OrvelConfiguration& {
    cef_sim::SetLogSink([](const cef_sim::LogRecord&) {});
    // The fuzzing thread is the engine's UI thread, where the change callbacks run.
    if (!cef_sim::StartEngineThreads()) std::abort();
    std::atexit(cef_sim::StopEngineThreads);
    std::string pattern = (std::filesystem::temp_directory_path() / "config-fuzz-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so afterwards the string holds the created directory's
    // path.
    if (!mkdtemp(pattern.data())) std::abort();
    DiskRoot() = pattern;
    // atexit handlers run in reverse order of registration, so the scratch disk is removed before
    // the engine threads stop.
    std::atexit(RemoveDisk);
    win_sim::SetDiskRoot(DiskRoot());
    std::filesystem::path file =
        win_sim::HostPath(L"C:\\Users\\student\\AppData\\Local\\OrvelConfiguration.json");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << R"({"config": {"baseUrl": "https://exam.example/app/"}})";
    static NullCefClient client;
    OrvelConfiguration& instance = OrvelConfiguration::Instance();
    if (instance.Init(&client) != 0) std::abort();
    return instance;
  }();
  return config;
}
