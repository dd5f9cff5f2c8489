// Every resource a page loads passes the client's IO-thread handlers: the allow-check, and for
// addresses of the header list the Authorization header. Goal: the system's own share under 2
// microseconds per request at 100 and 1,000 prefixes. "Whole" adds the engine stand-in's part
// (request objects, the network record and the site map), for comparison.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "client/default_client_handler.h"
#include "config/orvel_configuration.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/network_log.h"
#include "platform/cef/sim/request_sim.h"
#include "platform/cef/sim/resource_stage.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/sim/win_sim.h"
#include "tests/support/null_cef_client.h"

namespace {

constexpr char kResource[] = "https://cdn3.items.example/bank/7/item.png";

// The process's store started on a scratch disk with `count` prefixes; the resource's host is
// in both lists, near their ends.
class BenchWorld {
 public:
  explicit BenchWorld(int count) {
    cef_sim::SetLogSink([](const cef_sim::LogRecord&) {});
    std::string pattern = (std::filesystem::temp_directory_path() / "request-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    win_sim::SetDiskRoot(root_);
    std::filesystem::path file =
        win_sim::HostPath(L"C:\\Users\\student\\AppData\\Local\\OrvelConfiguration.json");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << R"({"config": {"baseUrl": "https://assess.exam.example/app/"}})";
    OrvelConfiguration::ResetInstanceForTesting();
    OrvelConfiguration& config = OrvelConfiguration::Instance();
    if (config.Init(&client_) != 0) std::abort();
    std::vector<std::string> prefixes;
    for (int i = 0; i < count - 1; ++i)
      prefixes.push_back("https://host" + std::to_string(i) + ".exam.example/path/" +
                         std::to_string(i) + "/");
    prefixes.push_back("https://cdn3.items.example/bank/");
    config.SetValidUrlPrefixes(prefixes);
    config.SetList("AuthorizedHeaderPrefix", prefixes);
    cef_sim::SetSitePage(kResource, "png");
  }
  ~BenchWorld() {
    cef_sim::ClearSiteMap();
    cef_sim::ClearSentRequests();
    OrvelConfiguration::ResetInstanceForTesting();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    cef_sim::SetLogSink({});
  }

 private:
  std::filesystem::path root_;
  NullCefClient client_;
};

// Runs the benchmark's loop on the engine's IO thread, where the handlers run.
template <typename Body>
void RunOnIoThread(benchmark::State& state, Body body) {
  std::promise<void> done;
  CefPostTask(TID_IO, base::BindOnce(
                          [](benchmark::State* s, Body* b, std::promise<void>* d) {
                            (*b)(*s);
                            d->set_value();
                          },
                          &state, &body, &done));
  done.get_future().wait();
}

void BM_SystemShare(benchmark::State& state) {
  cef_sim::ScopedEngineThreads threads;
  BenchWorld world(static_cast<int>(state.range(0)));
  CefRefPtr<client::DefaultClientHandler> handler = new client::DefaultClientHandler(true);
  CefRefPtr<cef_sim::SimBrowser> browser = cef_sim::SimBrowser::Create(1);
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  RunOnIoThread(state, [&](benchmark::State& s) {
    uint64_t id = 1;
    for (auto _ : s) {
      CefRefPtr<CefRequest> request =
          cef_sim::MakeRequest(kResource, "GET", RT_IMAGE, TT_LINK, id++);
      bool disable = false;
      CefRefPtr<CefResourceRequestHandler> resource = handler->GetResourceRequestHandler(
          browser.get(), frame, request, false, false, CefString(), disable);
      benchmark::DoNotOptimize(resource->OnBeforeResourceLoad(browser.get(), frame, request,
                                                              nullptr));
    }
  });
  browser->Close();
}
BENCHMARK(BM_SystemShare)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_WholeRequest(benchmark::State& state) {
  cef_sim::ScopedEngineThreads threads;
  BenchWorld world(static_cast<int>(state.range(0)));
  CefRefPtr<client::DefaultClientHandler> handler = new client::DefaultClientHandler(true);
  CefRefPtr<cef_sim::SimBrowser> browser = cef_sim::SimBrowser::Create(1);
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  RunOnIoThread(state, [&](benchmark::State& s) {
    int count = 0;
    for (auto _ : s) {
      // The system answers at once: the result is there when LoadResource returns.
      cef_sim::ResourceResult result;
      cef_sim::LoadResource(browser.get(), frame, handler.get(), kResource, RT_IMAGE, TT_LINK,
                            false, [&result](cef_sim::ResourceResult r) { result = std::move(r); });
      benchmark::DoNotOptimize(result);
      if (++count % 4096 == 0) cef_sim::ClearSentRequests();  // the record would grow unbounded
    }
  });
  browser->Close();
}
BENCHMARK(BM_WholeRequest)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
