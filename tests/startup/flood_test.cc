// Another program keeps the program's message queues full, as any program of the same user can
// (a low quota here, and threads of the test posting a harmless message as fast as they can), while
// the program works: nothing it does is lost. Through the whole program (RunMain with renderer
// children) in every loop, on two monitors:
// - one run floods the main thread from before the program starts, and its start-up still turns
//   the keyboard filter on, starts capture and game-bar detection and covers the monitors; a
//   Ctrl-clicked link's window under a flood is made, listed by the manager and locked; in strict
//   mode, with the filter's thread flooded, each change of the page's settings brings back the
//   hook the system had just removed (as it does a hook that answered late), and the Windows key
//   is swallowed; the page's Finish under a flood ends the program;
// - the other sends WM_CLOSE to the test's window under a flood: its page is asked, and the
//   program ends.
// A flood lasts until the program has done what it was asked, at most kFloodSpan; what it was
// asked must be done within kAfterFlood of the flood's end, or it was lost. The program ends with
// 0, the desktop given back and no window of it left. A case that fails ends the program by
// force, and its process when even that does not end it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/permissive_mode.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/sim/keyboard_sim.h"
#include "platform/win/sim/runtime_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "shell/root_window_manager.h"
#include "tests/support/entry_point.h"
#include "tests/support/fresh_process.h"
#include "tests/support/lockdown_expectations.h"
#include "tests/support/threads_flood.h"
#include "tests/support/run_main_site.h"

namespace {

constexpr char kLoader[] = "https://www.orvelcorvane.com/loader/";
constexpr char kCheck[] = "https://www.orvelcorvane.com/loader/check.html";
constexpr char kReading[] = "https://www.orvelcorvane.com/loader/reading.html";

// The posted messages a queue holds: low, so that a flood fills it at once.
constexpr std::size_t kQuota = 64;
// A flood ends once the program has done what it was asked, or after this: time enough for the
// program to make, under the flood, every post the act takes.
constexpr std::chrono::milliseconds kFloodSpan{2000};
// What the program was asked is done within this of the flood's end, or it was lost: a few
// seconds, with room for a busy machine.
constexpr std::chrono::milliseconds kAfterFlood{10000};
// The other program's threads posting to each flooded thread.
constexpr int kPosters = 3;
// The changes of the settings (each renews the keyboard filter's hook) under one flood.
constexpr int kSettingsChanges = 20;

// The testing application: a link, its next page, strict mode, a change of its settings that
// reaches the keyboard filter, and its Finish.
constexpr char kApplicationPage[] = R"(<html><head><title>Test</title></head><body>
<a id="reading" href="reading.html">Reading</a>
<a id="next" href="check.html">Next</a>
<button id="strict">Strict</button>
<button id="alt-tab-on">Alt+Tab allowed</button>
<button id="alt-tab-off">Alt+Tab refused</button>
<button id="quit">Finish</button>
<script>
  function send(event, payload) { ORVEL_native.emit({event: event, payload: JSON.stringify(payload)}); }
  function on(id, action) { document.getElementById(id).onclick = action; }
  on('strict', function () { send('mode', {permissive: false}); });
  on('alt-tab-on', function () { send('SecurityDetails', {allowalttab: true}); });
  on('alt-tab-off', function () { send('SecurityDetails', {allowalttab: false}); });
  on('quit', function () { ORVEL_native.quit(0); });
</script></body></html>)";
constexpr char kReadingPage[] = "<html><head><title>Reading</title></head><body><p>Text</p></body></html>";

enum class Run {
  kActs,   // the flood from the start; the link's window, strict mode, the page's Finish
  kClose,  // WM_CLOSE to the test's window under a flood
};

struct FloodCase {
  const char* name;
  const wchar_t* switches;
  Run run;
};

void PrintTo(const FloodCase& c, std::ostream* out) { *out << c.name; }

// What is still missing, joined; empty when nothing is.
std::string Join(const std::vector<std::string>& missing) {
  std::string text;
  for (const std::string& item : missing) text += (text.empty() ? "" : ", ") + item;
  return text;
}

class FloodTest : public orvel_test::RunMainSiteTest,
                  public testing::WithParamInterface<FloodCase> {
 protected:
  void SetUp() override {
    if (!orvel_test::InFreshProcessChild()) return;
    SetUpSite(kLoader, {{kLoader, kApplicationPage},
                        {kCheck, kApplicationPage},
                        {kReading, kReadingPage}});
    if (HasFatalFailure()) return;
    SetMonitors(2);
    win_sim::SetPostQuota(kQuota);
    log_.emplace(cef_logging::LOGGING_WARNING);
    cef_sim::SetRendererPageObserver([this](const cef_sim::RendererPageReport& page) {
      std::lock_guard<std::mutex> lock(pages_lock_);
      pages_.push_back(page);
    });
  }
  void TearDown() override {
    if (driver_.joinable()) driver_.join();
    flood_.Stop();
    browser_ = nullptr;
    log_.reset();
    RunMainSiteTest::TearDown();
  }

  // Pages reported at `url`, in `browser_id` (0: any browser; a negative id: any but that one).
  std::vector<cef_sim::RendererPageReport> Pages(const std::string& url, int browser_id = 0) {
    std::lock_guard<std::mutex> lock(pages_lock_);
    std::vector<cef_sim::RendererPageReport> found;
    for (const cef_sim::RendererPageReport& page : pages_) {
      if (page.url != url) continue;
      if (browser_id > 0 && page.browser_id != browser_id) continue;
      if (browser_id < 0 && page.browser_id == -browser_id) continue;
      found.push_back(page);
    }
    return found;
  }

  // Floods `threads` (adding to a flood under way), waits until each queue is full, then runs
  // `act`.
  // The flood ends when `missing` finds nothing missing, at most after kFloodSpan; then nothing
  // may be missing within kAfterFlood. False, with the failure recorded, when something is.
  bool UnderFlood(const std::string& what, const std::vector<DWORD>& threads,
                  const std::function<void()>& act,
                  const std::function<std::string()>& missing) {
    SCOPED_TRACE(what);
    flood_.ResetCounts();
    flood_.Start(threads, kPosters);
    if (!orvel_test::WaitUntil([this] { return flood_.EveryQueueFull(); })) {
      flood_.Stop();
      ADD_FAILURE() << "the flood never filled every queue: the case would prove nothing";
      return false;
    }
    if (act) act();
    orvel_test::WaitUntil([&] { return missing().empty(); }, kFloodSpan);
    flood_.Stop();
    EXPECT_GT(flood_.Refused(), 0u);
    std::string left;
    if (orvel_test::WaitUntil([&] { return (left = missing()).empty(); }, kAfterFlood)) return true;
    ADD_FAILURE() << "still missing " << kAfterFlood.count() << " ms after the flood's end: "
                  << left << " (the flood posted " << flood_.Posted() << ", was refused "
                  << flood_.Refused() << " times)";
    return false;
  }

  // The start-up's work: the test's page, the keyboard filter, capture and game-bar detection,
  // the monitors covered and the task bar hidden.
  std::string StartupMissing() {
    std::vector<std::string> missing;
    if (Pages(kLoader).empty()) missing.push_back("the test's page");
    if (win_sim::Hooks().empty()) missing.push_back("the keyboard filter");
    for (win_sim::RuntimeEvent event :
         {win_sim::RuntimeEvent::kIsInputRedirectedChanged,
          win_sim::RuntimeEvent::kVisibilityChanged, win_sim::RuntimeEvent::kCapturingChanged}) {
      if (win_sim::RegisteredTokens(event).empty()) {
        missing.push_back("capture and game-bar detection");
        break;
      }
    }
    if (win_sim::WindowsOfClass(L"OC_COVER_WIN").empty()) missing.push_back("the cover windows");
    const auto taskbar = win_sim::GetWindowInfo(win_sim::TaskBar());
    if (!taskbar || taskbar->visible) missing.push_back("the task bar hidden");
    return Join(missing);
  }

  std::string EndMissing() const { return ended_ ? "" : "the program's end"; }

  // The test's window, its browser and its window's thread, once the start-up is done.
  bool TakeTestWindow() {
    main_browser_ = Pages(kLoader).front().browser_id;
    browser_ = orvel_test::OnUi(
        [this] { return CefBrowserHost::GetBrowserByIdentifier(main_browser_); });
    main_window_ = orvel_test::OnUi([] {
      CefRefPtr<client::RootWindow> window = orvel_test::Manager()->GetMainRootWindow();
      return window ? window->GetWindowHandle() : nullptr;
    });
    const auto info = win_sim::GetWindowInfo(main_window_);
    EXPECT_TRUE(info) << "the test's window";
    if (!info) return false;
    window_thread_ = info->thread_id;
    return true;
  }

  void Click(const std::vector<const char*>& ids) {
    orvel_test::OnUi([this, ids] {
      for (const char* id : ids) EXPECT_TRUE(cef_sim::FireClick(main_browser_, id)) << id;
    });
  }

  // The run with every act: the start-up under the flood the test began, a link, strict mode with
  // the filter's thread flooded, the page's Finish.
  bool DriveActs() {
    if (!UnderFlood("the start-up", {main_thread_}, nullptr, [this] { return StartupMissing(); }))
      return false;
    if (!TakeTestWindow()) return false;
    orvel_test::OnUi([] { orvel_test::ExpectEveryRootWindowLockedDown(false); });

    // A Ctrl-click on the link.
    int link_browser = 0;
    const bool link_done = UnderFlood(
        "the link's window", {main_thread_, window_thread_},
        [this] {
          orvel_test::OnUi([this] {
            EXPECT_TRUE(cef_sim::FireClick(main_browser_, "reading", EVENTFLAG_CONTROL_DOWN));
          });
        },
        [this, &link_browser] {
          const std::vector<cef_sim::RendererPageReport> pages = Pages(kReading, -main_browser_);
          if (pages.empty()) return std::string("the link's page in a window of its own");
          link_browser = pages.front().browser_id;
          const auto record = cef_sim::GetBrowserRecord(link_browser);
          const HWND link_window =
              record && record->window ? GetAncestor(record->window, GA_ROOT) : nullptr;
          // The manager's list is read on the UI thread; a window's browser only on the main one.
          const bool shown = link_window && orvel_test::OnUi([link_window] {
            for (const CefRefPtr<client::RootWindow>& window :
                 orvel_test::Manager()->GetRootWindows()) {
              if (window->GetWindowHandle() != link_window) continue;
              const auto info = win_sim::GetWindowInfo(link_window);
              return info && info->visible && info->topmost;
            }
            return false;
          });
          return std::string(shown ? "" : "its window listed by the manager, shown top-most");
        });
    if (!link_done) return false;
    orvel_test::OnUi([] {
      EXPECT_EQ(orvel_test::Manager()->GetRootWindows().size(), 2u);
      orvel_test::ExpectEveryRootWindowLockedDown(false);
    });
    if (::testing::Test::HasFailure()) return false;

    // Strict mode, then the settings' change with the filter's thread flooded, its hook removed
    // by the system just before.
    Click({"strict", "next"});
    if (!orvel_test::WaitUntil([this] {
          return !Pages(kCheck, main_browser_).empty() && !ReadFlag(PermissiveModeFlag());
        })) {
      ADD_FAILURE() << "strict mode never came";
      return false;
    }
    orvel_test::OnUi([] { orvel_test::ExpectEveryRootWindowLockedDown(true); });
    const std::vector<win_sim::HookInfo> hooks = win_sim::Hooks();
    EXPECT_EQ(hooks.size(), 1u) << "the keyboard filter's hook";
    if (hooks.size() != 1u || ::testing::Test::HasFailure()) return false;
    // A change whose request is lost shows only when the filter's thread took no message
    // between the refused post and the program's giving up, so the change comes several times;
    // each waits until the hook is back, and none waits beyond kFloodSpan under the flood.
    int changes = 0;
    const bool filter_back = UnderFlood(
        "the settings' change in strict mode", {hooks[0].thread_id},
        [this, &changes] {
          const auto hook_back = [] { return win_sim::Hooks().size() == 1u; };
          for (changes = 1; changes <= kSettingsChanges; ++changes) {
            EXPECT_TRUE(UnhookWindowsHookEx(win_sim::Hooks().front().hook));
            Click({changes % 2 == 1 ? "alt-tab-on" : "alt-tab-off"});
            if (!orvel_test::WaitUntil(hook_back, kFloodSpan)) return;
          }
          changes = kSettingsChanges;
        },
        [&changes] {
          return win_sim::Hooks().size() == 1u
                     ? std::string()
                     : "the keyboard filter's hook, removed by the system, after the settings' "
                       "change " +
                           std::to_string(changes) + " of " + std::to_string(kSettingsChanges);
        });
    if (!filter_back) return false;
    EXPECT_TRUE(win_sim::KeyDown(VK_LWIN).swallowed) << "the Windows key reached the system";
    win_sim::KeyUp(VK_LWIN);
    if (::testing::Test::HasFailure()) return false;

    // The page's Finish.
    return UnderFlood(
        "the page's Finish", {main_thread_, window_thread_}, [this] { Click({"quit"}); },
        [this] { return EndMissing(); });
  }

  // The run whose test's window is told to close under a flood.
  bool DriveClose() {
    if (!orvel_test::WaitUntil([this] { return StartupMissing().empty(); })) {
      ADD_FAILURE() << "the start-up never ended: missing " << StartupMissing();
      return false;
    }
    if (!TakeTestWindow()) return false;
    // Sent, as the system's End task does: a full queue refuses a post.
    return UnderFlood(
        "the close of the test's window", {main_thread_, window_thread_},
        [this] { SendMessageW(main_window_, WM_CLOSE, 0, 0); }, [this] { return EndMissing(); });
  }

  // After a failure: the flood ends and every window closes without asking its page; a program
  // that does not end even then ends the process, its failures reported already.
  void EndAfterFailure() {
    flood_.Stop();
    PrintWarnings();
    if (ended_) return;
    std::fprintf(stderr, "FloodTest: a failure; closing every window of the program\n");
    CefPostTask(TID_UI, base::BindOnce([] {
                  if (client::RootWindowManager* manager = orvel_test::Manager())
                    manager->CloseAllWindows(true);
                }));
    if (orvel_test::WaitUntil([this] { return ended_.load(); }, kAfterFlood)) return;
    std::fprintf(stderr, "FloodTest: the program did not end; ending its process\n");
    std::fflush(nullptr);
    std::_Exit(1);
  }

  // The program's warnings so far, each once with its count: what it said of what it lost.
  void PrintWarnings() {
    std::vector<std::pair<std::string, int>> lines;
    for (const cef_sim::LogRecord& record : log_->records()) {
      if (record.severity != cef_logging::LOGGING_WARNING) continue;
      auto same = std::find_if(lines.begin(), lines.end(),
                               [&](const auto& line) { return line.first == record.message; });
      if (same == lines.end()) {
        lines.emplace_back(record.message, 1);
      } else {
        ++same->second;
      }
    }
    std::fprintf(stderr, "FloodTest: the program's warnings so far:\n");
    for (const auto& [message, count] : lines)
      std::fprintf(stderr, "  %dx %s\n", count, message.c_str());
  }

  std::optional<cef_sim::ScopedLogCapture> log_;
  orvel_test::ThreadsFlood flood_;
  std::thread driver_;
  std::atomic<bool> ended_{false};  // RunMain has returned
  DWORD main_thread_ = 0;           // RunMain's: this test's thread
  int main_browser_ = 0;
  CefRefPtr<CefBrowser> browser_;  // the test's, read once the program has ended
  HWND main_window_ = nullptr;
  DWORD window_thread_ = 0;

 private:
  std::mutex pages_lock_;
  std::vector<cef_sim::RendererPageReport> pages_;
};

TEST_P(FloodTest, NothingTheProgramDoesIsLost) {
  RUN_IN_FRESH_PROCESS();
  const FloodCase& c = GetParam();
  SetSwitches(c.switches);
  main_thread_ = GetCurrentThreadId();
  if (c.run == Run::kActs) {
    // The flood is under way before the program starts.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes this thread's queue
    flood_.Start({main_thread_}, kPosters);
    ASSERT_TRUE(orvel_test::WaitUntil([this] { return flood_.EveryQueueFull(); }))
        << "the main thread's queue never filled";
  }
  driver_ = std::thread([this, run = c.run] {
    if (!(run == Run::kActs ? DriveActs() : DriveClose())) EndAfterFailure();
  });
  const int exit_code = RunProgram();
  ended_ = true;
  driver_.join();
  flood_.Stop();

  EXPECT_EQ(exit_code, 0);
  if (c.run == Run::kClose && browser_) {
    // The page was asked: the first close its browser had did not force it.
    const std::vector<bool> close_requests =
        static_cast<cef_sim::SimBrowser*>(browser_.get())->close_requests();
    ASSERT_FALSE(close_requests.empty());
    EXPECT_FALSE(close_requests.front()) << "the page's browser was closed without asking it";
  }
  EXPECT_FALSE(log_->Contains("was not closed before the engine shut down"));
  orvel_test::ExpectDesktopGivenBack();
  orvel_test::ExpectNoWindowOfTheProgram();
}

constexpr wchar_t kStandard[] = L"";
constexpr wchar_t kMultiThreaded[] = L"--multi-threaded-message-loop";
constexpr wchar_t kExternalPump[] = L"--external-message-pump";
constexpr wchar_t kViewsMultiThreaded[] = L"--use-views --multi-threaded-message-loop";

INSTANTIATE_TEST_SUITE_P(
    Loops, FloodTest,
    testing::Values(FloodCase{"StandardActs", kStandard, Run::kActs},
                    FloodCase{"StandardClose", kStandard, Run::kClose},
                    FloodCase{"MultiThreadedActs", kMultiThreaded, Run::kActs},
                    FloodCase{"MultiThreadedClose", kMultiThreaded, Run::kClose},
                    FloodCase{"ExternalPumpActs", kExternalPump, Run::kActs},
                    FloodCase{"ExternalPumpClose", kExternalPump, Run::kClose},
                    FloodCase{"ViewsMultiThreadedActs", kViewsMultiThreaded, Run::kActs},
                    FloodCase{"ViewsMultiThreadedClose", kViewsMultiThreaded, Run::kClose}),
    [](const testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

}  // namespace
