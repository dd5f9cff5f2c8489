// The page bridge's round trip: ORVEL_native.emit with "ComputerDetailsRequest" in a renderer
// child process, the browser's dispatcher building the platform report, and the page's receiver
// getting "PlatformInfoResponse". Goal: under 1 ms median.
//
// The page times itself: one click starts a chain of round trips, each request sent from the
// receiver of the previous answer, and the page reports the chain's duration (Date.now) back to
// the browser; each iteration's time is that duration divided by the chain's length. The console
// shows the repetitions' aggregates, the JSON report every repetition (an errored one included).
// The program ends with 1 when its renderer process did not end with 0.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "client/windowed_client_handler.h"
#include "common/page_bridge.h"
#include "config/config_file_paths.h"
#include "config/orvel_configuration.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_process_message.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/host_path.h"
#include "platform/win/sim/win_sim.h"
#include "shell/renderer_process_app.h"
#include "startup/program_shell_delegate.h"
#include "tests/client/client_test_support.h"
#include "tests/client/queued_main_loop.h"
#include "tests/shell/root_window_fakes.h"
#include "tests/support/null_cef_client.h"

namespace {

constexpr char kLoader[] = "https://www.orvelcorvane.com/loader/";
constexpr int kChain = 50;

constexpr char kPage[] = R"HTML(<!DOCTYPE html>
<html><head><title>Round trips</title></head><body>
<button id="go">Go</button>
<script>
  var chain = {left: 0, start: 0};
  var ORVEL = {eventBridge: {receiver: {
    handler: null,
    register: function (handler) { this.handler = handler; },
    emit: function (name, payload) {
      if (name !== 'PlatformInfoResponse' || chain.left <= 0) return;
      if (--chain.left > 0) {
        ORVEL.eventBridge.receiver.handler({event: 'ComputerDetailsRequest'});
      } else {
        ORVEL_native.emit({event: 'chainDone', payload: String(Date.now() - chain.start)});
      }
    }
  }}};
  ORVEL_native.initialize();
  document.getElementById('go').onclick = function () {
    chain.left = CHAIN;
    chain.start = Date.now();
    ORVEL.eventBridge.receiver.handler({event: 'ComputerDetailsRequest'});
  };
</script>
</body></html>)HTML";

class Bench {
 public:
  Bench() {
    cef_sim::SetLogSink([](const cef_sim::LogRecord&) {});
    std::string pattern = (std::filesystem::temp_directory_path() / "bridge-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    win_sim::SetDiskRoot(root_);
    const std::filesystem::path file = win_host::ToHostPath(GetConfigurationFilePath(false));
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << R"({"toolkitUrl": ")" << kLoader << R"(", "config": {"baseUrl": ")"
                        << kLoader << R"("}})";
    if (OrvelConfiguration::Instance().Init(&facade_) != 0) std::abort();
    std::string page = kPage;
    page.replace(page.find("CHAIN"), 5, std::to_string(kChain));
    cef_sim::SetSitePage(kLoader, page);
    cef_sim::SetStartRenderers(true);
    cef_sim::SetUseVirtualClock(false);
    static char name[] = "bridge_roundtrip_bench";
    static char* argv[] = {name, nullptr};
    CefSettings settings;
    // The engine's level in the field: the dispatcher's INFO lines are not written.
    settings.log_severity = LOGSEVERITY_WARNING;
    if (!CefInitialize(CefMainArgs(1, argv), settings, nullptr, nullptr)) std::abort();
    context_ = std::make_unique<orvel_test::FakeMainContext>();
    handler_ = new client::WindowedClientHandler(&window_, false, "");
    CefWindowInfo window_info;
    window_info.runtime_style = CEF_RUNTIME_STYLE_ALLOY;
    CefBrowserHost::CreateBrowser(window_info, handler_, handler_->startup_url(),
                                  CefBrowserSettings(), nullptr, nullptr);
    if (!Wait([] { return !cef_sim::OpenBrowserIds().empty(); }) || !cef_sim::WaitForLoads())
      std::abort();
    browser_id_ = cef_sim::OpenBrowserIds().front();
  }

  ~Bench() {
    CloseBrowser();
    handler_ = nullptr;
    loop_.RunPending();
    context_.reset();
    CefShutdown();
    OrvelConfiguration::ResetInstanceForTesting();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Closes the page's browser; true when its renderer process ended with 0 (a sanitizer's report
  // in it ends it with another code).
  bool CloseBrowser() {
    if (CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(browser_id_))
      browser->GetHost()->CloseBrowser(true);
    Wait([] { return cef_sim::OpenBrowserIds().empty(); });
    const std::optional<cef_sim::BrowserRecord> record = cef_sim::GetBrowserRecord(browser_id_);
    return record && record->renderer_exit_code == 0;
  }

  // Milliseconds the page measured for one chain, or a negative value when it did not finish.
  double RunChain() {
    CefRefPtr<cef_sim::SimBrowser> browser = static_cast<cef_sim::SimBrowser*>(
        CefBrowserHost::GetBrowserByIdentifier(browser_id_).get());
    const size_t before = browser->received_messages().size();
    if (!cef_sim::FireClick(browser_id_, "go")) return -1;
    double ms = -1;
    Wait([&] {
      const auto received = browser->received_messages();
      for (size_t i = before; i < received.size(); ++i) {
        // The page's own arguments: the natives add its address after them.
        std::string sender;
        CefRefPtr<CefProcessMessage> made =
            client::PageBridge::WithoutSenderAddress(received[i].message, sender);
        if (!made || made->GetName().ToString() != client::PageBridge::kMessageEvent) continue;
        CefRefPtr<CefListValue> args = made->GetArgumentList();
        if (args->GetSize() == 2 && args->GetString(0).ToString() == "chainDone") {
          ms = std::stod(args->GetString(1).ToString());
          return true;
        }
      }
      return false;
    });
    return ms;
  }

 private:
  bool Wait(const std::function<bool()>& done) {
    return cef_sim::RunUntil([&] {
      loop_.RunPending();
      return done();
    });
  }

  std::filesystem::path root_;
  NullCefClient facade_;
  orvel_test::QueuedMainLoop loop_;
  std::unique_ptr<orvel_test::FakeMainContext> context_;
  orvel_test::RecordingWindow window_;
  CefRefPtr<client::WindowedClientHandler> handler_;
  int browser_id_ = 0;
};

Bench* g_bench = nullptr;

void BM_ComputerDetailsRoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    const double ms = g_bench->RunChain();
    if (ms < 0) {
      state.SkipWithError("the page's chain did not finish");
      return;
    }
    state.SetIterationTime(ms / 1000.0 / kChain);
  }
  state.counters["round_trips_per_iteration"] = kChain;
}
BENCHMARK(BM_ComputerDetailsRoundTrip)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Started again as a renderer, this executable runs the renderer application and ends.
  client::InstallProgramShellDelegate();
  const int exit_code =
      CefExecuteProcess(CefMainArgs(argc, argv), new client::RendererProcessApp(), nullptr);
  if (exit_code >= 0) return exit_code;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  int result = 0;
  {
    Bench bench;
    g_bench = &bench;
    benchmark::RunSpecifiedBenchmarks();
    g_bench = nullptr;
    if (!bench.CloseBrowser()) {
      std::fprintf(stderr, "bridge_roundtrip_bench: the renderer process did not end with 0\n");
      result = 1;
    }
  }
  benchmark::Shutdown();
  return result;
}
