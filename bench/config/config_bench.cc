// The address checks run on the engine's IO thread for every resource the browser loads; the goal
// is one check against 100 prefixes in under 2 microseconds. SetFromJson runs for every
// configuration text of the page.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "config/orvel_configuration.h"
#include "lockdown/orvel_cef_client.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/sim/win_sim.h"
#include "tests/support/null_cef_client.h"

namespace {

// A started store (file read, delegate set) on a scratch disk, with log lines dropped.
class BenchStore {
 public:
  BenchStore() {
    cef_sim::SetLogSink([](const cef_sim::LogRecord&) {});
    std::string pattern = (std::filesystem::temp_directory_path() / "config-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    win_sim::SetDiskRoot(root_);
    std::filesystem::path file =
        win_sim::HostPath(L"C:\\Users\\student\\AppData\\Local\\OrvelConfiguration.json");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << R"({"config": {"baseUrl": "https://assess.exam.example/app/"}})";
    if (config_.Init(&client_) != 0) std::abort();
  }
  ~BenchStore() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    cef_sim::SetLogSink({});
  }
  OrvelConfiguration& config() { return config_; }

 private:
  std::filesystem::path root_;
  NullCefClient client_;
  OrvelConfiguration config_;
};

// Prefixes spread over hosts and paths as a testing application's are: its own pages, content
// delivery hosts, item banks with many paths, hosts written without scheme (with their
// subdomains) and item hosts written with a leading dot.
std::vector<std::string> Prefixes(int count) {
  std::vector<std::string> prefixes;
  for (int i = 0; i < count; ++i) {
    switch (i % 5) {
      case 0:
        prefixes.push_back("https://assess.exam.example/app/module" + std::to_string(i) + "/");
        break;
      case 1:
        prefixes.push_back("https://cdn" + std::to_string(i % 16) + ".items.example/bank/" +
                           std::to_string(i) + "/");
        break;
      case 2:
        prefixes.push_back("https://media.exam.example:8443/v" + std::to_string(i) + "/assets/");
        break;
      case 3:
        prefixes.push_back("fonts" + std::to_string(i) + ".static.example/");
        break;
      default:
        prefixes.push_back(".bank" + std::to_string(i) + ".items.example/item/");
    }
  }
  return prefixes;
}

// An address under an origin prefix; one on a subdomain of a host written without scheme; one
// with encoded separators that climbs out of its prefix; one on a host that only ends like an
// allowed one.
const char* const kAddresses[] = {
    "https://assess.exam.example/app/module0/items/4711/render?lang=en&session=ab12cd34ef#part-2",
    "https://cdn.eu.fonts3.static.example/woff2/inter-regular.woff2?v=4",
    "https://assess.exam.example/app/module0/..%2F..%2Fadmin/users?x=1",
    "https://assess.exam.example.evil.example/app/module0/?next=https://assess.exam.example/app/",
};
const char* const kAddressNames[] = {"origin", "subdomain", "encoded", "refused"};
const bool kAllowed[] = {true, true, false, false};

void BM_IsUrlAllowed(benchmark::State& state) {
  BenchStore store;
  store.config().SetValidUrlPrefixes(Prefixes(static_cast<int>(state.range(0))));
  const size_t which = static_cast<size_t>(state.range(1));
  const char* address = kAddresses[which];
  if (store.config().IsUrlAllowed(address) != kAllowed[which]) std::abort();
  state.SetLabel(kAddressNames[which]);
  for (auto _ : state) benchmark::DoNotOptimize(store.config().IsUrlAllowed(address));
}
BENCHMARK(BM_IsUrlAllowed)
    ->ArgNames({"prefixes", "address"})
    ->ArgsProduct({{10, 100, 1000}, {0, 1, 2, 3}});

void BM_IsUrlAllowedWorstCaseOneHost(benchmark::State& state) {
  // Every prefix on the address's host: the check walks them all.
  BenchStore store;
  std::vector<std::string> prefixes;
  for (int i = 0; i < state.range(0); ++i) {
    prefixes.push_back("https://assess.exam.example/app/module" + std::to_string(i) + "/");
  }
  store.config().SetValidUrlPrefixes(prefixes);
  const std::string address = "https://assess.exam.example/app/other/page";
  for (auto _ : state) benchmark::DoNotOptimize(store.config().IsUrlAllowed(address));
}
BENCHMARK(BM_IsUrlAllowedWorstCaseOneHost)->ArgName("prefixes")->Arg(10)->Arg(100)->Arg(1000);

void BM_IsAuthorizedHeaderUrl(benchmark::State& state) {
  BenchStore store;
  std::string text = R"({"AuthorizedHeaderPrefix": [)";
  std::vector<std::string> prefixes = Prefixes(static_cast<int>(state.range(0)));
  for (size_t i = 0; i < prefixes.size(); ++i) text += (i ? ",\"" : "\"") + prefixes[i] + "\"";
  text += "]}";
  store.config().SetFromJson(text, false);
  if (!store.config().IsAuthorizedHeaderUrl(kAddresses[0])) std::abort();
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.config().IsAuthorizedHeaderUrl(kAddresses[0]));
  }
}
BENCHMARK(BM_IsAuthorizedHeaderUrl)->ArgName("prefixes")->Arg(10)->Arg(100)->Arg(1000);

void BM_SetFromJson(benchmark::State& state) {
  BenchStore store;
  // About 40 keys: the file's members, the nested "config" object and the page's own settings.
  const std::string text = R"({
    "toolkitUrl": "https://toolkit.exam.example/loader", "deviceId": "dev-0042",
    "secret": "c2VjcmV0LXZhbHVl", "updateDate": "2026-12-01", "ouIds": ["ou-1", "ou-2", "ou-3"],
    "client": "ignored", "createDate": "2026-11-30", "latitude": 52.1, "longitude": 4.3,
    "config": {"autoUpdate": "true", "baseUrl": "https://assess.exam.example/app/",
      "contentCache": "https://cache.exam.example/", "contentCacheEnable": true,
      "prumilDeviceId": "p-17", "prumilDeviceName": "Lab PC 17", "deviceId": "dev-0042",
      "districtId": "d-9", "districtName": "North", "groupKey": "g-5",
      "httpsProxy": "", "fenwarUrl": "https://fenwar.exam.example/",
      "loadSimulationEnable": false, "orgUnitId": "ou-1", "orgUnitName": "School One",
      "schoolId": "s-1", "schoolName": "School One", "startupUrl": "https://assess.exam.example/app/start",
      "updateDate": "2026-12-01", "updateFile": "OrvelSetup.exe"},
    "AllowAltTab": false, "AllowAltKeys": false, "AllowFunctionKeys": false,
    "AllowMenuKeys": false, "AllowPrintScreen": false, "AllowMouseRightClick": false,
    "HideTaskBar": true, "updateUrl": "https://update.exam.example/"
  })";
  for (auto _ : state) store.config().SetFromJson(text, false);
}
BENCHMARK(BM_SetFromJson)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
