// The main loop ends while root windows and their browsers are still open: the program's own
// loop quit comes early, or a task of the loop throws. Before the engine shuts down, the program
// closes them without asking their pages and waits until they and their browsers are gone, so that
// nothing a Views window or a browser still points at is freed. Through the whole program (RunMain
// with renderer children), with the test's window and a link's window open, each loop, native and
// Views windows, also while the link window's own close is under way: no sanitizer report (the
// child process would fail), every browser closed before the engine shut down, nothing of the
// program left and the desktop given back.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/windows.h"
#include "shell/main_message_loop.h"
#include "shell/root_window_manager.h"
#include "tests/support/close_under_way.h"
#include "tests/support/entry_point.h"
#include "tests/support/fresh_process.h"
#include "tests/support/lockdown_expectations.h"
#include "tests/support/other_program.h"
#include "tests/support/run_main_site.h"

namespace {

constexpr char kLoader[] = "https://www.orvelcorvane.com/loader/";
constexpr char kReading[] = "https://www.orvelcorvane.com/loader/reading.html";

constexpr char kApplicationPage[] = R"(<html><head><title>Test</title></head><body>
<a id="reading" href="reading.html">Reading</a></body></html>)";
constexpr char kReadingPage[] = "<html><head><title>Reading</title></head><body></body></html>";

// How the main loop ends with the windows open.
enum class End {
  kOwnQuit,     // the program's own quit of the loop
  kTaskThrows,  // a task of the loop throws: RunMain lets the error out after the shut-down
};

struct EndCase {
  const char* name;
  const wchar_t* switches;
  End end;
  // With the multi-threaded loop: the link window's close, asked for by a WM_CLOSE, is under way
  // as the loop ends (the engine's UI thread is held until then).
  bool link_closing = false;
};

// The program's WARNING as it closes what the main loop left open.
constexpr char kLeftOpen[] = "The main loop ended with";

class WindowsLeftOpenTest : public orvel_test::RunMainSiteTest,
                            public testing::WithParamInterface<EndCase> {
 protected:
  void SetUp() override {
    if (!orvel_test::InFreshProcessChild()) return;
    SetUpSite(kLoader, {{kLoader, kApplicationPage}, {kReading, kReadingPage}});
    SetMonitors(2);
    log_.emplace();
    shutdown_gate_.emplace();
  }
  void TearDown() override {
    other_program_.Join();
    shutdown_gate_.reset();
    log_.reset();
    RunMainSiteTest::TearDown();
  }

  // In the test's own process.
  std::optional<cef_sim::ScopedLogCapture> log_;
  std::optional<orvel_test::ShutdownGate> shutdown_gate_;
  orvel_test::OtherProgram other_program_;
};

// Ends the main loop, on its thread.
void EndTheLoop(End end) {
  client::MainMessageLoop::Get()->PostClosure(base::BindOnce([end] {
    if (end == End::kTaskThrows) throw std::runtime_error("a task failed");
    client::MainMessageLoop::Get()->Quit();
  }));
}

TEST_P(WindowsLeftOpenTest, TheyCloseAndGoBeforeTheEngineShutsDown) {
  RUN_IN_FRESH_PROCESS();
  const EndCase& c = GetParam();
  SetSwitches(c.switches);
  auto run = [&] {
    RunSteps({
        OnPage(kLoader,
               [](int browser) {
                 EXPECT_TRUE(cef_sim::FireClick(browser, "reading", EVENTFLAG_CONTROL_DOWN));
               }),
        // Both windows are open, each with its browser: the main loop ends now.
        [this, c](const cef_sim::RendererPageReport& page) {
          if (page.url != kReading) return false;
          const std::vector<CefRefPtr<client::RootWindow>> windows =
              orvel_test::Manager()->GetRootWindows();
          EXPECT_EQ(windows.size(), 2u);
          if (!c.link_closing) {
            EndTheLoop(c.end);
            return true;
          }
          // The UI thread waits until the loop has ended (and the program closes what is left,
          // or the engine begins to shut down).
          const HWND link = windows.back()->GetWindowHandle();
          shutdown_gate_->WaitFor(link);
          other_program_.Start([this, link, end = c.end] {
            orvel_test::UiThreadHold hold;
            EXPECT_TRUE(PostMessageW(link, WM_CLOSE, 0, 0));
            EndTheLoop(end);
            EXPECT_TRUE(orvel_test::WaitUntil(
                [this] { return log_->Contains(kLeftOpen) || orvel_test::ShutdownGate::began(); }));
            EXPECT_FALSE(orvel_test::ShutdownGate::began())
                << "the engine shut down with the link window closing";
          });
          return true;
        },
    });
  };
  if (c.end == End::kTaskThrows) {
    EXPECT_THROW(run(), std::runtime_error);
  } else {
    run();  // expects exit code 0
  }

  other_program_.Join();
  EXPECT_TRUE(log_->Contains(kLeftOpen, cef_logging::LOGGING_WARNING));
  EXPECT_FALSE(log_->Contains("Windows still open"));
  EXPECT_FALSE(log_->Contains("was not closed before the engine shut down"));
  orvel_test::ExpectDesktopGivenBack();
  orvel_test::ExpectNoWindowOfTheProgram();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, WindowsLeftOpenTest,
    testing::Values(
        EndCase{"StandardQuit", L"", End::kOwnQuit},
        EndCase{"StandardViewsQuit", L"--use-views", End::kOwnQuit},
        EndCase{"MultiThreadedQuit", L"--multi-threaded-message-loop", End::kOwnQuit},
        EndCase{"MultiThreadedViewsQuit", L"--multi-threaded-message-loop --use-views",
                End::kOwnQuit},
        EndCase{"ExternalPumpQuit", L"--external-message-pump", End::kOwnQuit},
        EndCase{"ExternalPumpViewsQuit", L"--external-message-pump --use-views", End::kOwnQuit},
        EndCase{"StandardThrows", L"", End::kTaskThrows},
        EndCase{"MultiThreadedViewsThrows", L"--multi-threaded-message-loop --use-views",
                End::kTaskThrows},
        EndCase{"ExternalPumpViewsThrows", L"--external-message-pump --use-views",
                End::kTaskThrows},
        EndCase{"MultiThreadedQuitLinkClosing", L"--multi-threaded-message-loop", End::kOwnQuit,
                true},
        EndCase{"MultiThreadedViewsQuitLinkClosing", L"--multi-threaded-message-loop --use-views",
                End::kOwnQuit, true},
        EndCase{"MultiThreadedViewsThrowsLinkClosing",
                L"--multi-threaded-message-loop --use-views", End::kTaskThrows, true}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
