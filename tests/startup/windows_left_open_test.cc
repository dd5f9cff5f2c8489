// The main loop ends while root windows and their browsers are still open: the program's own
// loop quit comes early, or a task of the loop throws. Before the desktop is given back and the
// engine shuts down, the program closes them without asking their pages and waits until they and
// their browsers are gone, so that nothing a Views window or a browser still points at is freed
// and no window locks the desktop again. Through the whole program (RunMain with renderer
// children), with the test's window and a link's window open, each loop, native and Views windows,
// also while the link window's own close is under way: the desktop still locked as the test's
// window goes, no sanitizer report (the child process would fail), every browser closed before the
// engine shut down, nothing of the program left and the desktop given back. A window that never
// goes holds the end only until the engine's clock has moved on by the limit.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/sim/keyboard_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/windows.h"
#include "shell/main_context_impl.h"
#include "shell/main_message_loop.h"
#include "shell/root_window_manager.h"
#include "tests/shell/root_window_fakes.h"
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
  // A third root window is open too, one that never goes (a stand-in whose close does nothing):
  // the program waits until the engine's clock, virtual here, has moved on by the limit.
  bool never_goes = false;
};

// The program's WARNING as it closes what the main loop left open.
constexpr char kLeftOpen[] = "The main loop ended with";
// Its ERROR when it gives up waiting.
constexpr char kGaveUp[] = "Windows still open 10000 ms after the main loop ended";

// The desktop as the windows left open began to go: at the first WM_DESTROY of the test's window
// or of a cover (the covers go first when the test's window owns them), read from procedures put
// in front of the windows' own.
struct DesktopAtClose {
  std::atomic<bool> seen{false};
  std::atomic<bool> keys_filtered{false};
  std::atomic<bool> task_bar_hidden{false};
  std::atomic<bool> covered{false};
};
DesktopAtClose g_at_close;
std::atomic<HWND> g_main_window{nullptr};
std::atomic<WNDPROC> g_main_procedure{nullptr};
std::atomic<WNDPROC> g_cover_procedure{nullptr};

LRESULT CALLBACK RecordingProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY && !g_at_close.seen) {
    g_at_close.keys_filtered = !win_sim::Hooks().empty();
    const auto task_bar = win_sim::GetWindowInfo(win_sim::TaskBar());
    g_at_close.task_bar_hidden = task_bar && !task_bar->visible;
    g_at_close.covered = !win_sim::WindowsOfClass(L"OC_COVER_WIN").empty();
    g_at_close.seen = true;
  }
  return CallWindowProcW(hwnd == g_main_window ? g_main_procedure.load() : g_cover_procedure.load(),
                         hwnd, message, wparam, lparam);
}

// Puts the recording procedure in front of the test's window and the covers.
void RecordTheDesktopAsTheyClose(HWND main) {
  g_main_window = main;
  g_main_procedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingProcedure)));
  const std::vector<HWND> covers = win_sim::WindowsOfClass(L"OC_COVER_WIN");
  EXPECT_FALSE(covers.empty());
  for (HWND cover : covers) {
    g_cover_procedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(cover, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingProcedure)));
  }
}

CefRefPtr<client::RootWindow> MakeWindowThatNeverGoes(bool, bool use_alloy_style) {
  CefRefPtr<orvel_test::FakeRootWindow> window = new orvel_test::FakeRootWindow(use_alloy_style);
  window->destroy_on_close = false;
  return window.get();
}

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

  // On another program's thread, once the main loop has ended: only the window that never goes
  // is left, the program still waits for it until the engine's clock reaches the limit, then no
  // longer.
  void MoveTheClockPastTheLimit() {
    EXPECT_TRUE(orvel_test::WaitUntil([this] { return log_->Contains(kLeftOpen); }));
    EXPECT_TRUE(orvel_test::WaitOnUi(
        [] { return orvel_test::Manager()->GetRootWindows().size() == 1; }))
        << "the program's own windows stayed";
    EXPECT_TRUE(cef_sim::AdvanceClock(client::MainContextImpl::kWindowsLeftOpenLimitMs - 1));
    EXPECT_FALSE(log_->Contains(kGaveUp)) << "given up before the limit";
    EXPECT_FALSE(orvel_test::ShutdownGate::began());
    cef_sim::AdvanceClock(1);  // the program goes on to its end meanwhile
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
  if (c.never_goes) cef_sim::SetUseVirtualClock(true);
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
          RecordTheDesktopAsTheyClose(windows.front()->GetWindowHandle());
          if (c.never_goes) {
            client::SetRootWindowFactoryForTesting(&MakeWindowThatNeverGoes);
            EXPECT_TRUE(orvel_test::Manager()->CreateRootWindow(
                client::RootWindowConfigPtr(new client::RootWindowConfig())));
            client::SetRootWindowFactoryForTesting(nullptr);
            EndTheLoop(c.end);
            other_program_.Start([this] { MoveTheClockPastTheLimit(); });
            return true;
          }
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
  EXPECT_TRUE(g_at_close.seen) << "the test's window was never destroyed";
  EXPECT_TRUE(g_at_close.keys_filtered) << "the keyboard filter was off as the windows went";
  EXPECT_TRUE(g_at_close.task_bar_hidden) << "the task bar showed as the windows went";
  EXPECT_TRUE(g_at_close.covered) << "the other monitor was uncovered as the windows went";
  EXPECT_FALSE(log_->Contains("was not closed before the engine shut down"));
  EXPECT_FALSE(log_->Contains("without its page's close handshake")) << "the program's own close";
  EXPECT_FALSE(cef_sim::EngineInitialized());
  orvel_test::ExpectDesktopGivenBack();
  if (c.never_goes) {
    EXPECT_TRUE(log_->Contains(kGaveUp, cef_logging::LOGGING_ERROR));
    // What the engine may still call stays (the manager's own window for link windows too).
    EXPECT_TRUE(log_->Contains("Keeping 1 root window(s) and 0 other browser(s) that never went",
                               cef_logging::LOGGING_WARNING));
    return;
  }
  EXPECT_FALSE(log_->Contains("Windows still open"));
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
                L"--multi-threaded-message-loop --use-views", End::kTaskThrows, true},
        EndCase{"StandardQuitAWindowNeverGoes", L"", End::kOwnQuit, false, true}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
