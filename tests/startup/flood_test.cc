// Another program keeps the program's message queues full, as any program of the same user can,
// while the program works: nothing the program does is lost, and each of its steps is done while
// the flood lasts. Through the whole program (RunMain with renderer children) in every loop, on
// two monitors, with two kinds of flood:
// - one that wins every race for a place the flooded thread frees in its queue (a low quota, and
//   every freed place taken at once: win_sim::KeepQueueFull), with WM_NULL (which does nothing)
//   and with WM_QUIT (a posted message like any other, which GetMessageW answers with 0): every
//   post the program makes to a flooded thread is refused, on a busy machine too;
// - one of plain racing posters at Windows' quota (10,000), with WM_NULL: some of the program's
//   own posts are refused, others go in behind thousands of the flood's messages.
// Three runs:
// - acts: the flood of the main thread from before the program starts, and its start-up still
//   turns the keyboard filter on, starts capture and game-bar detection and covers the monitors; a
//   Ctrl-clicked link's window under a flood is made, listed by the manager and locked; the
//   engine's delayed task, which posts itself again, runs again and again under a flood of the
//   engine's UI thread (with Windows' quota each time before the loop has taken half a queue of
//   the flood's messages since the engine asked: its request did not wait behind them); in
//   strict mode, with the filter's thread flooded, each change of the page's settings brings back
//   the hook the system had just removed (as it does a hook that answered late), and the Windows
//   key is swallowed; the page's Finish under a flood ends the program;
// - close: WM_CLOSE sent to the test's window under a flood: its page is asked, and the program
//   ends;
// - finish: the page's Finish under a flood of the main thread, the test's window's and the
//   keyboard filter's: the program ends.
// A flood lasts until its step is done, and a step not done within kStepLimit under it fails: no
// step is judged after its flood's end. Each step tells which of the program's own posts the flood
// refused and which went in behind a crowded queue. Under a flood that wins every race, a step
// that needs one of its posts refused (a wake, a close, a renewal, a request for the engine's
// work) checks that one was; under racing posters, the run checks that some of the program's own
// posts went in behind the flood's messages, and the external pump's step of the engine's work
// that one of its requests did.
// The program's WARNING lines of a step stay few however many messages the flood posts. The
// program ends with 0, the desktop given back and no window of it left. A case that fails ends
// the program by force, and its process when even that does not end it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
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
#include "tests/support/message_flood.h"
#include "tests/support/run_main_site.h"

namespace {

constexpr char kLoader[] = "https://www.orvelcorvane.com/loader/";
constexpr char kCheck[] = "https://www.orvelcorvane.com/loader/check.html";
constexpr char kReading[] = "https://www.orvelcorvane.com/loader/reading.html";

// The posted messages a queue holds under a flood that wins every race: low, so that it fills
// the queue at once; and Windows' own quota, for a flood of racing posters.
constexpr std::size_t kLowQuota = 64;
constexpr std::size_t kWindowsQuota = 10000;
// A step is done under its flood within this, or it has failed (a few seconds at most, normally;
// a broken guard never gets it done).
constexpr std::chrono::milliseconds kStepLimit{20000};
// After a failure the program ends within this once every window is closed, or its process is
// ended.
constexpr std::chrono::milliseconds kEndAfterFailure{10000};
// The other program's threads posting to each flooded thread, and the pause of a racing one
// that the full queue refused: the program's own posts win some races for the places freed
// meanwhile, and lose others.
constexpr int kPosters = 2;
constexpr std::chrono::milliseconds kRacingPause{1};
// The changes of the settings (each renews the keyboard filter's hook) under one flood.
constexpr int kSettingsChanges = 5;
// The runs of the engine's self-posting task under one flood, and the delay of each (a request
// for delayed work, which the external pump must do without WM_TIMER).
constexpr int kEngineRuns = 10;
constexpr int64_t kEngineDelayMs = 2;
// The program's WARNING lines one step may write: a few of its own (a full queue, a refused
// post), a few for each of its acts, and for each real second of the step one from each place
// that counts the foreign messages of a flood; never one for each message of the flood.
constexpr std::size_t kWarningsPerStep = 12;
constexpr std::size_t kWarningsPerAct = 2;
constexpr std::size_t kWarningsPerSecond = 3;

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

// The loops' switches.
constexpr wchar_t kStandard[] = L"";
constexpr wchar_t kMultiThreaded[] = L"--multi-threaded-message-loop";
constexpr wchar_t kExternalPump[] = L"--external-message-pump";
constexpr wchar_t kViewsMultiThreaded[] = L"--use-views --multi-threaded-message-loop";

enum class Run {
  kActs,    // the flood from the start; the link's window, the engine's work, strict mode, Finish
  kClose,   // WM_CLOSE to the test's window under a flood
  kFinish,  // the page's Finish under a flood of the main, the window's and the filter's threads
};

enum class Flood {
  kWinsEveryRace,  // the low quota, every freed place taken at once: every own post refused
  kRacing,         // Windows' quota, plain racing posters: own posts refused or let in behind
};

struct FloodCase {
  const char* name;
  const wchar_t* switches;
  Run run;
  UINT message;  // what the flood posts
  Flood flood;
};

void PrintTo(const FloodCase& c, std::ostream* out) { *out << c.name; }

// What is still missing, joined; empty when nothing is.
std::string Join(const std::vector<std::string>& missing) {
  std::string text;
  for (const std::string& item : missing) text += (text.empty() ? "" : ", ") + item;
  return text;
}

std::string Ms(std::chrono::steady_clock::duration span) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(span).count());
}

// A task of the engine's on its UI thread that posts itself again with a delay: the engine asks
// its loop for delayed work each time.
struct EngineWork {
  std::atomic<int> runs{0};
  // The most posted messages the UI thread took between one of the task's asks and its run.
  std::atomic<std::uint64_t> most_taken_between{0};
  std::uint64_t taken_at_ask = 0;  // the UI thread's only
};

void RunEngineWork(std::shared_ptr<EngineWork> work) {
  const std::uint64_t taken = win_sim::PostedMessagesTaken(GetCurrentThreadId());
  if (work->runs > 0) {
    work->most_taken_between =
        std::max(work->most_taken_between.load(), taken - work->taken_at_ask);
  }
  if (++work->runs >= kEngineRuns) return;
  work->taken_at_ask = taken;
  CefPostDelayedTask(TID_UI, base::BindOnce(&RunEngineWork, work), kEngineDelayMs);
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
    win_sim::SetPostQuota(Racing() ? kWindowsQuota : kLowQuota);
    log_.emplace(cef_logging::LOGGING_WARNING);
    cef_sim::SetRendererPageObserver([this](const cef_sim::RendererPageReport& page) {
      std::lock_guard<std::mutex> lock(pages_lock_);
      pages_.push_back(page);
    });
    flood_.emplace(orvel_test::FloodOptions{.message = GetParam().message,
                                            .posters = kPosters,
                                            .wins_every_race = !Racing(),
                                            .pause_when_refused = kRacingPause,
                                            .limit = kStepLimit + kEndAfterFailure});
  }
  void TearDown() override {
    if (driver_.joinable()) driver_.join();
    flood_.reset();
    browser_ = nullptr;
    log_.reset();
    RunMainSiteTest::TearDown();
  }

  static bool Racing() { return GetParam().flood == Flood::kRacing; }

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

  // One step under a flood.
  struct Step {
    std::string what;
    std::vector<DWORD> threads = {};  // flooded, in addition to a flood under way
    std::function<void()> act = {};
    // What the step has yet to do; empty once it is done.
    std::function<std::string()> missing = {};
    // The step needs one of the program's own posts (a wake, a close, a renewal, a request for
    // the engine's work; one of this message, when set) refused by a flood that wins every race.
    // A racing flood may have let an earlier post in (a wake still queued), which makes later ones
    // needless: there the step needs one let in behind the flood's messages only when it says so.
    bool needs_full_queue = true;
    bool needs_let_in = false;
    std::optional<UINT> message = std::nullopt;
    int acts = 1;  // the step's acts, for the bound on its WARNING lines
    // Checks once the step is done, under the flood; what they found, told.
    std::function<std::string()> check = {};
  };

  // Where a step began: the program's own posts that met a full queue so far, and its log.
  void BeginStep() {
    refused_before_ = win_sim::RefusedPostCounts();
    crowded_before_ = win_sim::CrowdedPostCounts();
    log_before_ = log_->records().size();
    step_began_ = std::chrono::steady_clock::now();
  }

  // Floods the step's threads (adding to a flood under way, whose start began the step), waits
  // until each queue is full, then runs the act. The flood lasts until nothing is missing, which
  // must come within kStepLimit: the step is judged while the flood lasts, never after its end.
  // False, with the failure recorded, when something is missing.
  bool UnderFlood(const Step& step) {
    SCOPED_TRACE(step.what);
    if (!flood_->running()) BeginStep();
    flood_->ResetCounts();
    flood_->Start(step.threads);
    if (!orvel_test::WaitUntil([this] { return flood_->EveryQueueFull(); })) {
      flood_->Stop();
      ADD_FAILURE() << "the flood never filled every queue: the case would prove nothing";
      return false;
    }
    const auto acted = std::chrono::steady_clock::now();
    step_deadline_ = acted + kStepLimit;
    if (step.act) step.act();
    // Done first, then the flood asked whether it still lasts: done while it lasted.
    std::string left;
    bool flood_lasted = true;
    orvel_test::WaitUntil(
        [&] {
          left = step.missing();
          flood_lasted = flood_->running() && !flood_->reached_limit();
          return left.empty() || !flood_lasted;
        },
        StepTimeLeft());
    const auto done = std::chrono::steady_clock::now();
    const std::string checked = step.check && left.empty() && flood_lasted ? step.check() : "";
    flood_->Stop();
    EXPECT_GT(flood_->Refused(), 0u);
    const std::string counts = " (the flood posted " + std::to_string(flood_->Posted()) +
                               ", was refused " + std::to_string(flood_->Refused()) + " times)";
    if (!flood_lasted) {
      ADD_FAILURE() << "the flood ended before the step was done: " << left << counts;
      return false;
    }
    if (!left.empty()) {
      ADD_FAILURE() << "not done within " << kStepLimit.count()
                    << " ms of its act under the flood: " << left << counts;
      return false;
    }
    const std::string met = CheckFullQueueMet(step);
    const std::string warnings = CheckWarnings(step);
    std::fprintf(stderr, "FloodTest: %s: done under the flood in %s ms; %s%s;%s\n",
                 step.what.c_str(), Ms(done - acted).c_str(), warnings.c_str(),
                 checked.empty() ? "" : ("; " + checked).c_str(), met.c_str());
    return !::testing::Test::HasFailure();
  }

  // What is left of the step's time: an act that waits on the program takes it from here.
  std::chrono::milliseconds StepTimeLeft() const {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(
                        step_deadline_ - std::chrono::steady_clock::now()));
  }

  // The program's own posts since the step began, of a count the stand-in keeps by posting
  // thread, target and message: the flood's posts left out.
  std::vector<win_sim::PostCount> ProgramPosts(
      const std::vector<win_sim::PostCount>& now_counts,
      const std::vector<win_sim::PostCount>& before_counts) const {
    const std::vector<DWORD> flood = flood_->PosterThreads();
    std::vector<win_sim::PostCount> posts;
    for (win_sim::PostCount now : now_counts) {
      if (std::find(flood.begin(), flood.end(), now.posting_thread) != flood.end()) continue;
      for (const win_sim::PostCount& before : before_counts) {
        if (before.posting_thread == now.posting_thread &&
            before.target_thread == now.target_thread && before.message == now.message)
          now.count -= before.count;
      }
      if (now.count > 0) posts.push_back(now);
    }
    return posts;
  }

  // Posts, one line each.
  std::string Told(const std::vector<win_sim::PostCount>& posts) const {
    std::string text;
    for (const win_sim::PostCount& post : posts) {
      text += "\n  " + std::to_string(post.count) + "x " + MessageName(post.message) + " from " +
              ThreadName(post.posting_thread) + " to " + ThreadName(post.target_thread);
    }
    return text.empty() ? " none" : text;
  }

  // Checks that the step's own posts met the flood where it needs them to; the program's own
  // posts refused and let in behind a crowded queue, told.
  std::string CheckFullQueueMet(const Step& step) {
    const auto refused = ProgramPosts(win_sim::RefusedPostCounts(), refused_before_);
    const auto crowded = ProgramPosts(win_sim::CrowdedPostCounts(), crowded_before_);
    for (const win_sim::PostCount& post : crowded) crowded_posts_ += post.count;
    const auto of_message = [&](const win_sim::PostCount& post) {
      return !step.message || post.message == *step.message;
    };
    const std::string which = step.message ? MessageName(*step.message) : "any";
    if (step.needs_full_queue && !Racing()) {
      EXPECT_TRUE(std::any_of(refused.begin(), refused.end(), of_message))
          << "the step needs a post of the program's own refused by the full queue (" << which
          << "), and met none";
    }
    if (step.needs_let_in) {
      EXPECT_TRUE(std::any_of(crowded.begin(), crowded.end(), of_message))
          << "the step needs a post of the program's own let in behind the flood's messages ("
          << which << "), and met none";
    }
    return " the program's own posts refused:" + Told(refused) +
           "\n  let in behind a crowded queue:" + Told(crowded);
  }

  // The program's WARNING lines since the step began: a few, not one for each foreign message,
  // bounded by the real seconds the step took. Their number, told.
  std::string CheckWarnings(const Step& step) {
    const std::vector<cef_sim::LogRecord> records = log_->records();
    std::map<std::string, std::size_t> lines;
    std::size_t count = 0;
    for (std::size_t i = log_before_; i < records.size(); ++i) {
      if (records[i].severity != cef_logging::LOGGING_WARNING) continue;
      ++lines[records[i].message];
      ++count;
    }
    const std::size_t seconds = static_cast<std::size_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                         step_began_)
            .count());
    const std::size_t bound =
        kWarningsPerStep + kWarningsPerAct * step.acts + kWarningsPerSecond * (seconds + 1);
    const std::string told = std::to_string(count) + " WARNING line(s)";
    if (count <= bound) return told;
    std::string text;
    for (const auto& [message, times] : lines)
      text += "\n  " + std::to_string(times) + "x " + message.substr(0, 160);
    ADD_FAILURE() << count << " WARNING lines in the step, more than " << bound << ":" << text;
    return told;
  }

  std::string ThreadName(DWORD thread) const {
    auto known = thread_names_.find(thread);
    return known != thread_names_.end() ? known->second : "thread " + std::to_string(thread);
  }
  static std::string MessageName(UINT message) {
    if (message == WM_CLOSE) return "WM_CLOSE";
    if (message == WM_QUIT) return "WM_QUIT";
    if (message >= WM_USER) {
      const bool app = message >= WM_APP;
      if (message < 0xC000)
        return (app ? "WM_APP+" : "WM_USER+") + std::to_string(message - (app ? WM_APP : WM_USER));
    }
    if (message == RegisterWindowMessageW(L"Client_CustomTask")) return "the loop's wake";
    char text[16];
    std::snprintf(text, sizeof(text), "0x%04X", message);
    return text;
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
    ui_thread_ = orvel_test::OnUi([] { return GetCurrentThreadId(); });
    const auto info = win_sim::GetWindowInfo(main_window_);
    EXPECT_TRUE(info) << "the test's window";
    if (!info) return false;
    window_thread_ = info->thread_id;
    const std::vector<win_sim::HookInfo> hooks = win_sim::Hooks();
    EXPECT_EQ(hooks.size(), 1u) << "the keyboard filter's hook";
    if (hooks.empty()) return false;
    filter_thread_ = hooks.front().thread_id;
    if (ui_thread_ != main_thread_) thread_names_[ui_thread_] = "the engine's UI thread";
    if (window_thread_ != main_thread_ && window_thread_ != ui_thread_)
      thread_names_[window_thread_] = "the test's window's thread";
    thread_names_[filter_thread_] = "the keyboard filter's thread";
    return true;
  }

  void Click(const std::vector<const char*>& ids) {
    orvel_test::OnUi([this, ids] {
      for (const char* id : ids) EXPECT_TRUE(cef_sim::FireClick(main_browser_, id)) << id;
    });
  }

  // Every loop but the standard one has its own work brought by posts to the main thread (a
  // wake, a request for the engine's work); the standard loop takes the engine's tasks from the
  // engine's own queue, which posts nothing.
  bool MainLoopWorkIsPosted() const { return std::wstring(GetParam().switches) != kStandard; }

  // The engine's WM_CLOSE to the test's window once its page has agreed, when the step must meet
  // it at the full queue: the engine posts it on its UI thread right after DoClose, and where that
  // is the window's own thread, the window's own close (a task of that thread) comes after it.
  // With the multi-threaded loop the main thread may have closed the window first.
  std::optional<UINT> EnginesClose() const {
    if (ui_thread_ == window_thread_) return WM_CLOSE;
    return std::nullopt;
  }

  // The page's Finish under a flood of the main thread and the test's window's (and, alone, the
  // keyboard filter's too): the root window closes although the engine's WM_CLOSE to it may be
  // refused, and the program ends while the flood lasts.
  Step Finish(bool alone) {
    std::vector<DWORD> threads = {main_thread_, window_thread_};
    if (alone) threads.push_back(filter_thread_);
    return Step{.what = alone ? "the page's Finish, the filter's thread flooded too"
                              : "the page's Finish",
                .threads = threads,
                .act = [this] { Click({"quit"}); },
                .missing = [this] { return EndMissing(); },
                .message = EnginesClose()};
  }

  // The engine's delayed work under a flood of its UI thread (the main thread, but with the
  // multi-threaded loop): a task that posts itself again with a delay runs kEngineRuns times while
  // the flood lasts, although Windows holds WM_TIMER back while posted messages wait; and with
  // Windows' quota each run comes before the loop has taken half a queue of the flood's messages
  // after the engine asked for it: a request that waited in the queue, behind the messages
  // before it, would come only after the whole queue. With the external pump each request also
  // posts to the full queue (refused, or let in behind the flood's messages).
  Step DelayedEngineWork(const std::shared_ptr<EngineWork>& work) {
    return Step{
        .what = "the engine's delayed work",
        .threads = {ui_thread_},
        .act = [work] { CefPostDelayedTask(TID_UI, base::BindOnce(&RunEngineWork, work),
                                           kEngineDelayMs); },
        .missing =
            [work] {
              const int runs = work->runs;
              return runs >= kEngineRuns ? std::string()
                                         : "the engine's self-posting task, run " +
                                               std::to_string(runs) + " of " +
                                               std::to_string(kEngineRuns) + " times";
            },
        .needs_full_queue = std::wstring(GetParam().switches) == kExternalPump,
        .needs_let_in = Racing() && std::wstring(GetParam().switches) == kExternalPump,
        .check =
            [work] {
              const std::uint64_t most = work->most_taken_between;
              const std::size_t half_queue = win_sim::PostQuota() / 2;
              if (Racing()) {
                EXPECT_LT(most, half_queue)
                    << "the engine's work ran " << most << " messages after the loop was asked "
                    << "for it: the request waited behind the queue";
              }
              return "the engine's work ran at most " + std::to_string(most) +
                     " messages after it was asked for";
            }};
  }

  // The run with every act: the start-up under the flood the test began, a link, the engine's
  // delayed work, strict mode with the filter's thread flooded, the page's Finish.
  bool DriveActs() {
    if (!UnderFlood(Step{.what = "the start-up",
                         .threads = {main_thread_},
                         .missing = [this] { return StartupMissing(); },
                         .needs_full_queue = MainLoopWorkIsPosted()}))
      return false;
    if (!TakeTestWindow()) return false;
    orvel_test::OnUi([] { orvel_test::ExpectEveryRootWindowLockedDown(false); });

    // A Ctrl-click on the link.
    int link_browser = 0;
    const bool link_done = UnderFlood(Step{
        .what = "the link's window",
        .threads = {main_thread_, window_thread_},
        .act =
            [this] {
              orvel_test::OnUi([this] {
                EXPECT_TRUE(cef_sim::FireClick(main_browser_, "reading", EVENTFLAG_CONTROL_DOWN));
              });
            },
        .missing =
            [this, &link_browser] {
              const std::vector<cef_sim::RendererPageReport> pages =
                  Pages(kReading, -main_browser_);
              if (pages.empty()) return std::string("the link's page in a window of its own");
              link_browser = pages.front().browser_id;
              const auto record = cef_sim::GetBrowserRecord(link_browser);
              const HWND link_window =
                  record && record->window ? GetAncestor(record->window, GA_ROOT) : nullptr;
              // The manager's list is read on the UI thread; a window's browser only on the main
              // one.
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
            },
        .needs_full_queue = MainLoopWorkIsPosted()});
    if (!link_done) return false;
    orvel_test::OnUi([] {
      EXPECT_EQ(orvel_test::Manager()->GetRootWindows().size(), 2u);
      orvel_test::ExpectEveryRootWindowLockedDown(false);
    });
    if (::testing::Test::HasFailure()) return false;

    if (!UnderFlood(DelayedEngineWork(std::make_shared<EngineWork>()))) return false;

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
    thread_names_[hooks[0].thread_id] = "the keyboard filter's thread";
    // Each change waits until the hook is back, all of them under the one flood.
    int changes = 0;
    const bool filter_back = UnderFlood(Step{
        .what = "the settings' change in strict mode",
        .threads = {hooks[0].thread_id},
        .act =
            [this, &changes] {
              const auto hook_back = [] { return win_sim::Hooks().size() == 1u; };
              for (changes = 1; changes <= kSettingsChanges; ++changes) {
                EXPECT_TRUE(UnhookWindowsHookEx(win_sim::Hooks().front().hook));
                Click({changes % 2 == 1 ? "alt-tab-on" : "alt-tab-off"});
                if (!orvel_test::WaitUntil(hook_back, StepTimeLeft())) return;
              }
              changes = kSettingsChanges;
            },
        .missing =
            [&changes] {
              return win_sim::Hooks().size() == 1u
                         ? std::string()
                         : "the keyboard filter's hook, removed by the system, after the "
                           "settings' change " +
                               std::to_string(changes) + " of " +
                               std::to_string(kSettingsChanges);
            },
        .acts = kSettingsChanges});
    if (!filter_back) return false;
    EXPECT_TRUE(win_sim::KeyDown(VK_LWIN).swallowed) << "the Windows key reached the system";
    win_sim::KeyUp(VK_LWIN);
    if (::testing::Test::HasFailure()) return false;

    return UnderFlood(Finish(false));
  }

  // The runs whose start-up goes without a flood: the test's window told to close under a flood,
  // or the page's Finish under a flood of the filter's thread too.
  bool DriveEnd(::Run run) {
    if (!orvel_test::WaitUntil([this] { return StartupMissing().empty(); })) {
      ADD_FAILURE() << "the start-up never ended: missing " << StartupMissing();
      return false;
    }
    if (!TakeTestWindow()) return false;
    if (run == ::Run::kFinish) return UnderFlood(Finish(true));
    // Sent, as the system's End task does: a full queue refuses a post.
    return UnderFlood(Step{.what = "the close of the test's window",
                           .threads = {main_thread_, window_thread_},
                           .act = [this] { SendMessageW(main_window_, WM_CLOSE, 0, 0); },
                           .missing = [this] { return EndMissing(); },
                           .message = EnginesClose()});
  }

  // After a failure: the flood ends and every window closes without asking its page; a program
  // that does not end even then ends the process, its failures reported already.
  void EndAfterFailure() {
    flood_->Stop();
    PrintWarnings();
    if (ended_) return;
    std::fprintf(stderr, "FloodTest: a failure; closing every window of the program\n");
    CefPostTask(TID_UI, base::BindOnce([] {
                  if (client::RootWindowManager* manager = orvel_test::Manager())
                    manager->CloseAllWindows(true);
                }));
    if (orvel_test::WaitUntil([this] { return ended_.load(); }, kEndAfterFailure)) return;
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
  std::optional<orvel_test::MessageFlood> flood_;
  std::thread driver_;
  std::atomic<bool> ended_{false};  // RunMain has returned
  DWORD main_thread_ = 0;           // RunMain's: this test's thread
  int main_browser_ = 0;
  CefRefPtr<CefBrowser> browser_;  // the test's, read once the program has ended
  HWND main_window_ = nullptr;
  DWORD window_thread_ = 0;
  DWORD ui_thread_ = 0;
  DWORD filter_thread_ = 0;
  std::map<DWORD, std::string> thread_names_;  // the driver's thread only
  // Where the step began.
  std::vector<win_sim::PostCount> refused_before_;
  std::vector<win_sim::PostCount> crowded_before_;
  std::size_t log_before_ = 0;
  std::chrono::steady_clock::time_point step_began_;
  std::chrono::steady_clock::time_point step_deadline_;  // of the step's act and its end
  // The program's own posts let in behind a crowded queue in every step so far.
  std::uint64_t crowded_posts_ = 0;

 private:
  std::mutex pages_lock_;
  std::vector<cef_sim::RendererPageReport> pages_;
};

TEST_P(FloodTest, NothingTheProgramDoesIsLost) {
  RUN_IN_FRESH_PROCESS();
  const FloodCase& c = GetParam();
  SetSwitches(c.switches);
  main_thread_ = GetCurrentThreadId();
  thread_names_[main_thread_] = "the main thread";
  if (c.run == Run::kActs) {
    // The flood is under way before the program starts.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes this thread's queue
    BeginStep();
    flood_->Start({main_thread_});
    ASSERT_TRUE(orvel_test::WaitUntil([this] { return flood_->EveryQueueFull(); }))
        << "the main thread's queue never filled";
  }
  driver_ = std::thread([this, run = c.run] {
    if (!(run == Run::kActs ? DriveActs() : DriveEnd(run))) EndAfterFailure();
  });
  const int exit_code = RunProgram();
  ended_ = true;
  driver_.join();
  flood_->Stop();

  EXPECT_EQ(exit_code, 0);
  EXPECT_FALSE(flood_->reached_limit()) << "a flood ended at its safety limit";
  if (c.flood == Flood::kRacing && !::testing::Test::HasFailure()) {
    // Else the row shows nothing that the rows of a flood winning every race do not.
    EXPECT_GT(crowded_posts_, 0u)
        << "no post of the program's own got in behind the racing flood's messages";
  }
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

constexpr Flood kWins = Flood::kWinsEveryRace;

INSTANTIATE_TEST_SUITE_P(
    Loops, FloodTest,
    testing::Values(
        FloodCase{"StandardActs", kStandard, Run::kActs, WM_NULL, kWins},
        FloodCase{"StandardClose", kStandard, Run::kClose, WM_NULL, kWins},
        FloodCase{"MultiThreadedActs", kMultiThreaded, Run::kActs, WM_NULL, kWins},
        FloodCase{"MultiThreadedClose", kMultiThreaded, Run::kClose, WM_NULL, kWins},
        FloodCase{"ExternalPumpActs", kExternalPump, Run::kActs, WM_NULL, kWins},
        FloodCase{"ExternalPumpClose", kExternalPump, Run::kClose, WM_NULL, kWins},
        FloodCase{"ViewsMultiThreadedActs", kViewsMultiThreaded, Run::kActs, WM_NULL, kWins},
        FloodCase{"ViewsMultiThreadedClose", kViewsMultiThreaded, Run::kClose, WM_NULL, kWins},
        FloodCase{"StandardQuitActs", kStandard, Run::kActs, WM_QUIT, kWins},
        FloodCase{"StandardQuitClose", kStandard, Run::kClose, WM_QUIT, kWins},
        FloodCase{"StandardQuitFinish", kStandard, Run::kFinish, WM_QUIT, kWins},
        FloodCase{"MultiThreadedQuitActs", kMultiThreaded, Run::kActs, WM_QUIT, kWins},
        FloodCase{"MultiThreadedQuitClose", kMultiThreaded, Run::kClose, WM_QUIT, kWins},
        FloodCase{"MultiThreadedQuitFinish", kMultiThreaded, Run::kFinish, WM_QUIT, kWins},
        FloodCase{"ExternalPumpQuitActs", kExternalPump, Run::kActs, WM_QUIT, kWins},
        FloodCase{"ExternalPumpQuitClose", kExternalPump, Run::kClose, WM_QUIT, kWins},
        FloodCase{"ExternalPumpQuitFinish", kExternalPump, Run::kFinish, WM_QUIT, kWins},
        FloodCase{"ViewsMultiThreadedQuitActs", kViewsMultiThreaded, Run::kActs, WM_QUIT, kWins},
        FloodCase{"ViewsMultiThreadedQuitClose", kViewsMultiThreaded, Run::kClose, WM_QUIT,
                  kWins},
        FloodCase{"ViewsMultiThreadedQuitFinish", kViewsMultiThreaded, Run::kFinish, WM_QUIT,
                  kWins},
        // Plain racing posters at Windows' quota: some of the program's own posts go in behind
        // the flood's messages.
        FloodCase{"StandardRacingActs", kStandard, Run::kActs, WM_NULL, Flood::kRacing},
        FloodCase{"MultiThreadedRacingActs", kMultiThreaded, Run::kActs, WM_NULL, Flood::kRacing},
        FloodCase{"ExternalPumpRacingActs", kExternalPump, Run::kActs, WM_NULL, Flood::kRacing},
        FloodCase{"ViewsMultiThreadedRacingActs", kViewsMultiThreaded, Run::kActs, WM_NULL,
                  Flood::kRacing}),
    [](const testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

}  // namespace
