/*
 * Tests OrvelAVCaptureManager and AVCaptureMonitor against the simulated Windows runtime and the
 * simulated engine threads. The fixture gives detection a FakeWindows holding a simulated browser,
 * starts the engine threads, and afterwards requires every runtime reference to be released. Tests
 * set game bar or capture state through win_sim, sometimes without raising an event. They then
 * call RunUntilIdle so the tasks posted to the UI thread run, and check the frame's loaded URLs
 * and scripts, the message boxes, the window closes and the registered and removed handler tokens.
 * Parameterized suites fail each runtime call or registration in turn during start.
 */
#include "lockdown/orvel_av_capture_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "client/client_util.h"
#include "lockdown/gamebar_usage_page.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/win/processthreadsapi.h"
#include "platform/win/sim/runtime_sim.h"
#include "platform/win/sim/system_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/winerror.h"
#include "platform/win/winuser.h"

namespace {

using win_sim::RuntimeCall;
using win_sim::RuntimeEvent;

constexpr char kEmitScript[] = "window.ORVEL?.eventBridge?.receiver?.emit('avDetection', {});";

// The active root window as the detection sees it: a simulated browser, or nothing.
class FakeWindows : public AVDetectionWindows {
 public:
  CefRefPtr<CefBrowser> GetActiveBrowser() override { return browser; }
  HWND GetActiveWindowHandle() override { return hwnd; }
  // Records the force flag of each call, so a test can check how many times all windows were
  // closed and how.
  void CloseAllWindows(bool force) override { close_calls.push_back(force); }

  CefRefPtr<cef_sim::SimBrowser> browser;
  HWND hwnd = nullptr;
  std::vector<bool> close_calls;
};

class AVCaptureTest : public testing::Test {
 protected:
  void SetUp() override {
    win_sim::Reset();
    win_sim::ResetRuntime();
    cef_sim::StartEngineThreads();
    // Browser id 1 with a main frame, given a starting URL so the tests can see whether the page
    // was replaced.
    windows_.browser = cef_sim::SimBrowser::Create(1);
    windows_.browser->main_frame()->SetURL("https://www.orvelcorvane.com/test");
    SetAVDetectionWindowsForTesting(&windows_);
  }

  void TearDown() override {
    manager_.StopAVDetection();
    cef_sim::RunUntilIdle();
    // Checked after every test, including those whose start failed, so a handler or runtime object
    // left behind fails the test.
    EXPECT_EQ(win_sim::OutstandingRuntimeReferences(), 0) << "every runtime reference is released";
    SetAVDetectionWindowsForTesting(nullptr);
    cef_sim::StopEngineThreads();
    win_sim::ResetRuntime();
    win_sim::Reset();
  }

  CefRefPtr<cef_sim::SimFrame> frame() { return windows_.browser->main_frame(); }

  size_t EmitCount() {
    const auto scripts = frame()->executed_scripts();
    return std::count_if(scripts.begin(), scripts.end(), [](const cef_sim::ExecutedScript& s) {
      return s.code == kEmitScript && s.script_url.empty() && s.start_line == 0;
    });
  }

  // The expected URL of the blocking page: the embedded page bytes, GamebarUsagePage_size long,
  // turned into a text/html data URI.
  static std::string PageUri() {
    return client::GetDataUri(std::string(GamebarUsagePage, GamebarUsagePage_size), "text/html");
  }

  FakeWindows windows_;
  OrvelAVCaptureManager manager_;
};

TEST_F(AVCaptureTest, GameBarOpenBeforeStartIsAnsweredRightAfterStart) {
  // The state is set without an event, so only the read that start does can find it.
  win_sim::SetGameBarVisible(true, /*raise_event=*/false);
  cef_sim::ScopedLogCapture log;

  ASSERT_TRUE(manager_.InitAVDetection());
  EXPECT_TRUE(log.Contains("InitAVDetection on UI Thread: [True]", cef_logging::LOGGING_ERROR));
  EXPECT_TRUE(log.Contains("AV Capture or Gamebar Detected: TRUE", cef_logging::LOGGING_ERROR));
  // Init logs its finding at once, but loading the page waits for a UI thread task, which runs
  // only under RunUntilIdle.
  EXPECT_TRUE(frame()->loaded_urls().empty()) << "the page changes only on the UI thread's turn";

  cef_sim::RunUntilIdle();
  EXPECT_EQ(EmitCount(), 1u);
  EXPECT_EQ(frame()->loaded_urls(), std::vector<std::string>{PageUri()});
  EXPECT_TRUE(win_sim::MessageBoxes().empty());
}

TEST_F(AVCaptureTest, QuietStartReportsEveryStateAsFalse) {
  cef_sim::ScopedLogCapture log;
  ASSERT_TRUE(manager_.InitAVDetection());
  cef_sim::RunUntilIdle();
  // With nothing active, start logs FALSE three times, emits nothing, loads nothing and still
  // registers exactly one handler for each runtime event.
  EXPECT_EQ(log.Count("AV Capture or Gamebar Detected: FALSE"), 3u);
  EXPECT_EQ(EmitCount(), 0u);
  EXPECT_TRUE(frame()->loaded_urls().empty());
  for (auto event : {RuntimeEvent::kIsInputRedirectedChanged, RuntimeEvent::kVisibilityChanged,
                     RuntimeEvent::kCapturingChanged}) {
    EXPECT_EQ(win_sim::RegisteredTokens(event).size(), 1u);
  }
}

TEST_F(AVCaptureTest, RecordingThatStopsLeavesTheBlockingPage) {
  ASSERT_TRUE(manager_.InitAVDetection());
  cef_sim::ScopedLogCapture log;

  win_sim::SetCapturingVideo(true);
  cef_sim::RunUntilIdle();
  EXPECT_EQ(frame()->loaded_urls(), std::vector<std::string>{PageUri()});

  win_sim::SetCapturingVideo(false);
  cef_sim::RunUntilIdle();
  EXPECT_TRUE(log.Contains("AV Capture or Gamebar Detected: FALSE"));
  // When recording stops there is no second load: the frame keeps the blocking page as its current
  // URL.
  EXPECT_EQ(frame()->loaded_urls().size(), 1u);
  EXPECT_EQ(frame()->GetURL().ToString(), PageUri());

  // The events came on runtime threads, never on the test's (UI) thread.
  const auto threads = win_sim::RuntimeEventThreadIds();
  ASSERT_FALSE(threads.empty());
  // The test thread acts as the UI thread here, so every event thread id must differ from it.
  for (auto id : threads) EXPECT_NE(id, GetCurrentThreadId());
}

TEST_F(AVCaptureTest, RepeatedReportsEmitEachTimeButLoadOnce) {
  ASSERT_TRUE(manager_.InitAVDetection());
  win_sim::SetGameBarVisible(true);
  win_sim::SetGameBarInputRedirected(true);
  cef_sim::RunUntilIdle();
  // Two separate changes each emit once, but the page is loaded only on the first.
  EXPECT_EQ(EmitCount(), 2u);
  EXPECT_EQ(frame()->loaded_urls().size(), 1u);
}

// A plain top-level window standing for the active root window.
HWND CreateRootWindowStandIn() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.lpszClassName = L"AVCaptureTestWindow";
  // The result of RegisterClassExW is not checked; the test relies only on CreateWindowExW giving
  // a window.
  RegisterClassExW(&window_class);
  return CreateWindowExW(0, L"AVCaptureTestWindow", L"root", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                         nullptr, nullptr, nullptr, nullptr);
}

TEST_F(AVCaptureTest, WithoutMainFrameTheUserIsToldAndEveryWindowCloses) {
  HWND owner = CreateRootWindowStandIn();
  ASSERT_NE(owner, nullptr);
  windows_.hwnd = owner;
  // Browser id 2 has no main frame, which drives the other branch: a message box owned by the
  // active window and a forced close of all windows.
  windows_.browser = cef_sim::SimBrowser::Create(2, /*with_main_frame=*/false);
  win_sim::SetCapturingAudio(true, false);
  cef_sim::ScopedLogCapture log;

  ASSERT_TRUE(manager_.InitAVDetection());
  cef_sim::RunUntilIdle();

  EXPECT_TRUE(log.Contains("AV Detection Running outside of Main Frame",
                           cef_logging::LOGGING_ERROR));
  const auto boxes = win_sim::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].caption, L"AV Detection");
  EXPECT_EQ(boxes[0].text,
            L"Audio/Video recording or Windows Game Bar overlay has been activated on this "
            L"device.\nYou must stop all active audio or video recording and/or close the\n"
            L"Windows Game Bar overlay to utilize ORVEL CORVANE.");
  // The box carries only the error icon, so it has no buttons beyond the default.
  EXPECT_EQ(boxes[0].type, MB_ICONERROR);
  EXPECT_EQ(windows_.close_calls, std::vector<bool>{true});
}

// With no browser and no window handle, the box has no owner, but all windows are still closed
// with force.
TEST_F(AVCaptureTest, WithoutActiveWindowTheMessageBoxHasNoOwner) {
  windows_.browser = nullptr;
  win_sim::SetGameBarInputRedirected(true, false);
  ASSERT_TRUE(manager_.InitAVDetection());
  cef_sim::RunUntilIdle();
  const auto boxes = win_sim::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(windows_.close_calls, std::vector<bool>{true});
}

TEST_F(AVCaptureTest, ProcessIdentityIsSetOnlyWhenMissing) {
  ASSERT_TRUE(manager_.InitAVDetection());
  // The first start sets the process identity once and leaves no task memory behind.
  EXPECT_EQ(win_sim::ExplicitAppUserModelId(), L"C:\\Program Files\\Orvel\\OrvelCorvane.exe");
  EXPECT_EQ(win_sim::AppUserModelIdSetCount(), 1);
  EXPECT_EQ(win_sim::OutstandingTaskMemory(), 0);

  win_sim::SetExplicitAppUserModelId(L"Orvel.Assessment");
  // A second start finds an identity already set and keeps it; the set count stays 1.
  ASSERT_TRUE(manager_.InitAVDetection());
  EXPECT_EQ(win_sim::ExplicitAppUserModelId(), L"Orvel.Assessment");
  EXPECT_EQ(win_sim::AppUserModelIdSetCount(), 1);
  EXPECT_EQ(win_sim::OutstandingTaskMemory(), 0) << "the identity text is freed";
}

TEST_F(AVCaptureTest, StoppingRemovesEachHandlerWithItsOwnToken) {
  ASSERT_TRUE(manager_.InitAVDetection());
  const auto input = win_sim::RegisteredTokens(RuntimeEvent::kIsInputRedirectedChanged);
  const auto visibility = win_sim::RegisteredTokens(RuntimeEvent::kVisibilityChanged);
  const auto capturing = win_sim::RegisteredTokens(RuntimeEvent::kCapturingChanged);
  ASSERT_EQ(input.size(), 1u);
  ASSERT_EQ(visibility.size(), 1u);
  ASSERT_EQ(capturing.size(), 1u);

  manager_.StopAVDetection();
  // Each handler is removed with the token it was registered with, and all references are released
  // by the time Stop returns.
  EXPECT_EQ(win_sim::RemovedTokens(RuntimeEvent::kIsInputRedirectedChanged), input);
  EXPECT_EQ(win_sim::RemovedTokens(RuntimeEvent::kVisibilityChanged), visibility);
  EXPECT_EQ(win_sim::RemovedTokens(RuntimeEvent::kCapturingChanged), capturing);
  EXPECT_EQ(win_sim::OutstandingRuntimeReferences(), 0);

  win_sim::SetGameBarVisible(true);
  cef_sim::RunUntilIdle();
  EXPECT_EQ(EmitCount(), 0u) << "no report after detection ended";
}

TEST_F(AVCaptureTest, RestartReplacesTheMonitor) {
  ASSERT_TRUE(manager_.InitAVDetection());
  const auto first = win_sim::RegisteredTokens(RuntimeEvent::kVisibilityChanged);
  ASSERT_TRUE(manager_.InitAVDetection());
  // A second Init removes the first monitor's handler before registering a fresh one with a
  // different token.
  EXPECT_EQ(win_sim::RemovedTokens(RuntimeEvent::kVisibilityChanged), first);
  const auto second = win_sim::RegisteredTokens(RuntimeEvent::kVisibilityChanged);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second, first);
}

TEST_F(AVCaptureTest, ChangeBetweenRegistrationAndFirstReadIsNotLost) {
  ASSERT_TRUE(manager_.InitAVDetection());
  manager_.StopAVDetection();
  // The game bar opens right after its state was read during start-up.
  win_sim::SetRuntimeCallHook(RuntimeCall::kGetVisible, [] {
    win_sim::SetRuntimeCallHook(RuntimeCall::kGetVisible, nullptr);
    win_sim::SetGameBarVisible(true);
  });
  cef_sim::ScopedLogCapture log;
  ASSERT_TRUE(manager_.InitAVDetection());
  // Start still reports TRUE, and after the queued tasks run the page is loaded once.
  EXPECT_TRUE(log.Contains("AV Capture or Gamebar Detected: TRUE"));
  cef_sim::RunUntilIdle();
  EXPECT_EQ(frame()->loaded_urls().size(), 1u);
}

TEST_F(AVCaptureTest, FailureInsideAHandlerGoesBackToTheRuntime) {
  ASSERT_TRUE(manager_.InitAVDetection());
  win_sim::FailRuntimeCall(RuntimeCall::kGetVisible, E_INVALIDARG);
  cef_sim::ScopedLogCapture log;
  win_sim::SetGameBarVisible(true);
  cef_sim::RunUntilIdle();
  // The failing GetVisible inside the handler makes the handler return that error to the runtime,
  // and nothing is logged or emitted.
  EXPECT_EQ(win_sim::HandlerResults().back(), E_INVALIDARG);
  EXPECT_FALSE(log.Contains("AV Capture or Gamebar Detected"));
  EXPECT_EQ(EmitCount(), 0u);
}

TEST_F(AVCaptureTest, EventInFlightWhileDetectionStopsReachesNoDestroyedMonitor) {
  ASSERT_TRUE(manager_.InitAVDetection());
  // With events delivered asynchronously, some may still be running when Stop is called. Each loop
  // pass turns one state on, audio on even passes and the game bar on odd ones.
  win_sim::SetRuntimeEventsAsynchronous(true);
  for (int i = 0; i < 20; ++i) {
    win_sim::SetCapturingAudio(i % 2 == 0);
    win_sim::SetGameBarVisible(i % 2 == 1);
  }
  manager_.StopAVDetection();
  // Waits for the in-flight events before draining tasks, then allows at most one page load.
  win_sim::WaitForRuntimeEvents();
  cef_sim::RunUntilIdle();
  EXPECT_LE(frame()->loaded_urls().size(), 1u);
}

struct StartFailure {
  const char* name;
  RuntimeCall call;
  // For example, ReadInput fails after the input handler was added, leaving 1; each later Add call
  // that succeeds raises the count by one.
  size_t handlers_left;  // registered before the failure, removed when the monitor goes
};
// gtest uses this to print the parameter, so a failure names the failing call.
void PrintTo(const StartFailure& f, std::ostream* os) { *os << f.name; }

class AVCaptureStartFailureTest : public AVCaptureTest,
                                  public testing::WithParamInterface<StartFailure> {};

TEST_P(AVCaptureStartFailureTest, FailedRuntimeCallStopsStart) {
  win_sim::FailRuntimeCall(GetParam().call, E_FAIL);
  // Each listed runtime call failing with E_FAIL makes Init return false, and Stop afterwards
  // removes whatever handlers were left.
  EXPECT_FALSE(manager_.InitAVDetection());
  size_t registered = 0;
  for (auto event : {RuntimeEvent::kIsInputRedirectedChanged, RuntimeEvent::kVisibilityChanged,
                     RuntimeEvent::kCapturingChanged}) {
    registered += win_sim::RegisteredTokens(event).size();
  }
  EXPECT_EQ(registered, GetParam().handlers_left);
  manager_.StopAVDetection();
  for (auto event : {RuntimeEvent::kIsInputRedirectedChanged, RuntimeEvent::kVisibilityChanged,
                     RuntimeEvent::kCapturingChanged}) {
    EXPECT_TRUE(win_sim::RegisteredTokens(event).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, AVCaptureStartFailureTest,
    testing::Values(StartFailure{"ActivateGameBar", RuntimeCall::kActivateGameBar, 0},
                    StartFailure{"AddInputHandler", RuntimeCall::kAddIsInputRedirectedChanged, 0},
                    StartFailure{"ReadInput", RuntimeCall::kGetIsInputRedirected, 1},
                    StartFailure{"AddVisibilityHandler", RuntimeCall::kAddVisibilityChanged, 1},
                    StartFailure{"ReadVisible", RuntimeCall::kGetVisible, 2},
                    StartFailure{"ActivateAppCapture", RuntimeCall::kActivateAppCapture, 2},
                    StartFailure{"GetForCurrentView", RuntimeCall::kGetForCurrentView, 2},
                    StartFailure{"AddCaptureHandler", RuntimeCall::kAddCapturingChanged, 2},
                    StartFailure{"ReadAudio", RuntimeCall::kGetIsCapturingAudio, 3},
                    StartFailure{"ReadVideo", RuntimeCall::kGetIsCapturingVideo, 3}),
    [](const testing::TestParamInfo<StartFailure>& info) { return info.param.name; });

class AVCaptureZeroTokenTest : public AVCaptureTest,
                               public testing::WithParamInterface<RuntimeEvent> {};

TEST_P(AVCaptureZeroTokenTest, ZeroTokenStopsStart) {
  // A registration that yields a zero token for the given event makes Init fail.
  win_sim::GiveZeroToken(GetParam());
  EXPECT_FALSE(manager_.InitAVDetection());
}

INSTANTIATE_TEST_SUITE_P(Events, AVCaptureZeroTokenTest,
                         testing::Values(RuntimeEvent::kIsInputRedirectedChanged,
                                         RuntimeEvent::kVisibilityChanged,
                                         RuntimeEvent::kCapturingChanged));

// Records what each callback of a monitor received.
struct Reports {
  // Guards the lists, since callbacks can arrive on runtime threads while the test reads them.
  std::mutex mutex;
  std::vector<bool> any, input, visible, audio, video;

  AVStateCallback Into(std::vector<bool>& list) {
    // The callback keeps `this` and the list by reference, so the Reports must outlive the monitor
    // that holds it; here it is declared before the monitor's scope.
    return [this, &list](bool value) {
      std::lock_guard<std::mutex> lock(mutex);
      list.push_back(value);
    };
  }
};

TEST_F(AVCaptureTest, EachCallbackReceivesItsOwnState) {
  // Both states are set without events, so Start reports them from its initial reads.
  win_sim::SetGameBarInputRedirected(true, false);
  win_sim::SetCapturingVideo(true, false);
  Reports reports;
  {
    AVCaptureMonitor monitor(AVCaptureCallbacks{
        reports.Into(reports.any), reports.Into(reports.input), reports.Into(reports.visible),
        reports.Into(reports.audio), reports.Into(reports.video)});
    ASSERT_TRUE(monitor.Start());
    // Capture counts as on when audio or video is recorded.
    EXPECT_EQ(reports.any, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(reports.input, std::vector<bool>{true});
    EXPECT_EQ(reports.visible, std::vector<bool>{false});
    EXPECT_EQ(reports.audio, std::vector<bool>{false});
    EXPECT_EQ(reports.video, std::vector<bool>{true});

    // This change raises its event, and the callbacks have run before the expectations, with no
    // RunUntilIdle.
    win_sim::SetCapturingAudio(true);
    EXPECT_EQ(reports.audio, (std::vector<bool>{false, true}));
    EXPECT_EQ(reports.any.back(), true);
  }
  // The monitor is destroyed at the closing brace, and that releases all its runtime references.
  EXPECT_EQ(win_sim::OutstandingRuntimeReferences(), 0);
}

TEST_F(AVCaptureTest, MonitorWatchesOnlyWhatItsCallbacksNeed) {
  Reports reports;
  AVCaptureCallbacks callbacks;
  callbacks.on_capturing_audio = reports.Into(reports.audio);
  AVCaptureMonitor monitor(std::move(callbacks));
  // With only the audio callback set, only the capture handler is registered, and the initial
  // audio state false is still reported.
  ASSERT_TRUE(monitor.Start());
  EXPECT_TRUE(win_sim::RegisteredTokens(RuntimeEvent::kIsInputRedirectedChanged).empty());
  EXPECT_TRUE(win_sim::RegisteredTokens(RuntimeEvent::kVisibilityChanged).empty());
  EXPECT_EQ(win_sim::RegisteredTokens(RuntimeEvent::kCapturingChanged).size(), 1u);
  EXPECT_EQ(reports.audio, std::vector<bool>{false});
}

}  // namespace
