/*
 * Tests of the root-window manager run against fake windows, a fake loop and a fake context. Each
 * fixture installs a factory that makes FakeRootWindows with rising browser ids, so the first
 * window a test creates has browser 1, the second browser 2, and so on. Tests drive the manager
 * the way native windows would: Activate, ReportDestroyed and Close. They then call
 * cef_sim::RunUntilIdle so that work the manager posted to the main thread runs before anything is
 * checked. The popup tests add popup windows and unowned browsers, and the request-context tests
 * start the engine in a fresh process.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "shell/temp_window_win.h"
#include "tests/shell/root_window_fakes.h"

#include "startup/program_shell_delegate.h"
#include "tests/support/fresh_process.h"

namespace {

using client::RootWindow;
using client::RootWindowConfig;
using client::RootWindowConfigPtr;
using client::RootWindowManager;
using orvel_test::FakeMainContext;
using orvel_test::FakeMainMessageLoop;
using orvel_test::FakeRootWindow;

// Reset in SetUp so ids restart at 1 in every test. It is pre-incremented, so id 0, which would
// leave a FakeRootWindow without a browser, is never handed out.
int g_next_browser_id = 0;

// Ignores use_views, so every window the manager makes here is a FakeRootWindow, which the
// static_casts below rely on.
CefRefPtr<RootWindow> MakeFakeWindow(bool /*use_views*/, bool use_alloy_style) {
  return new FakeRootWindow(use_alloy_style, ++g_next_browser_id);
}

class RootWindowManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    g_next_browser_id = 0;
    client::SetRootWindowFactoryForTesting(&MakeFakeWindow);
  }
  // The context goes first so the manager lets go of its windows. RunUntilIdle then runs any
  // deletion posted to the main thread. Only after that can the static live_count be checked, and
  // it is shared by every test, so a leak anywhere shows up here.
  void TearDown() override {
    context_.reset();
    cef_sim::RunUntilIdle();
    client::SetRootWindowFactoryForTesting(nullptr);
    EXPECT_EQ(FakeRootWindow::live_count, 0) << "every window is released";
  }

  // Valid only while context_ is set; tests that replace the context go through it again
  // afterwards.
  RootWindowManager& manager() { return *context_->GetRootWindowManager(); }

  // always_on_top is set to true, against its default of false, so a test can see that the config
  // reached the window's Init.
  CefRefPtr<FakeRootWindow> Create() {
    auto config = RootWindowConfigPtr(new RootWindowConfig());
    config->always_on_top = true;
    CefRefPtr<RootWindow> window = manager().CreateRootWindow(std::move(config));
    return static_cast<FakeRootWindow*>(window.get());
  }

  // Members are destroyed in reverse order, so the engine threads outlive the loop and the
  // context.
  cef_sim::ScopedEngineThreads threads_;
  FakeMainMessageLoop loop_;
  std::unique_ptr<FakeMainContext> context_ = std::make_unique<FakeMainContext>();
};

// Create hands out browser 1 after the counter reset. The settings count of 1 shows the manager
// asked the context once, and no window holds browser 7.
TEST_F(RootWindowManagerTest, CreatedWindowIsInitialisedFromItsConfig) {
  CefRefPtr<FakeRootWindow> window = Create();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->config_always_on_top);
  EXPECT_EQ(window->config_url, "https://start.test/");
  EXPECT_EQ(context_->browser_settings_filled, 1);
  EXPECT_EQ(manager().GetWindowForBrowser(1).get(), window.get());
  EXPECT_EQ(RootWindow::GetForBrowser(1).get(), window.get());
  EXPECT_FALSE(manager().GetWindowForBrowser(7));
}

// The url and command line a plain config gets are those the fake context returns; a hide-controls
// switch on a given command line turns with_controls off.
TEST_F(RootWindowManagerTest, ConfigTakesItsDefaultsFromTheMainContext) {
  RootWindowConfig plain;
  EXPECT_TRUE(plain.with_controls);
  EXPECT_TRUE(plain.use_alloy_style);
  EXPECT_FALSE(plain.use_views);
  EXPECT_FALSE(plain.always_on_top);
  EXPECT_FALSE(plain.with_osr);
  EXPECT_EQ(plain.window_type, 0);
  EXPECT_EQ(plain.show_state, 0);
  EXPECT_EQ(plain.url, "https://start.test/");
  EXPECT_EQ(plain.command_line.get(), context_->GetCommandLine().get());

  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->AppendSwitch("hide-controls");
  RootWindowConfig hidden(command_line);
  EXPECT_FALSE(hidden.with_controls);
  EXPECT_EQ(hidden.command_line.get(), command_line.get());
}

// The first window counts as active without reporting it, while a later one must report
// activation. Destroying the active window leaves none active, rather than falling back to the
// first.
TEST_F(RootWindowManagerTest, FirstWindowIsActiveUntilAnotherReportsActivation) {
  CefRefPtr<FakeRootWindow> first = Create();
  EXPECT_EQ(manager().GetActiveRootWindow().get(), first.get());
  CefRefPtr<FakeRootWindow> second = Create();
  EXPECT_EQ(manager().GetActiveRootWindow().get(), first.get());
  second->Activate();
  EXPECT_EQ(manager().GetActiveRootWindow().get(), second.get());

  second->ReportDestroyed();
  EXPECT_FALSE(manager().GetActiveRootWindow()) << "no active window until one is activated";
  first->Activate();
  EXPECT_EQ(manager().GetActiveRootWindow().get(), first.get());
}

// The unowned browser 10 (opener 1) holds off the quit after the only window has gone. Quit is
// posted, hence RunUntilIdle before each count, and a later unowned browser coming and going does
// not post it a second time.
TEST_F(RootWindowManagerTest, LoopQuitsOnceWhenNoWindowAndNoUnownedBrowserRemain) {
  CefRefPtr<FakeRootWindow> window = Create();
  manager().AddUnownedBrowser(10, 1);  // a popup browser of the window's browser
  window->ReportDestroyed();
  window = nullptr;
  cef_sim::RunUntilIdle();
  EXPECT_EQ(loop_.quit_count, 0) << "the unowned popup keeps the program running";

  manager().RemoveUnownedBrowser(10, 1);
  cef_sim::RunUntilIdle();
  EXPECT_EQ(loop_.quit_count, 1);

  // Further clean-up conditions post nothing more.
  manager().AddUnownedBrowser(11, 0);
  manager().RemoveUnownedBrowser(11, 0);
  cef_sim::RunUntilIdle();
  EXPECT_EQ(loop_.quit_count, 1);
}

// With terminate_when_all_windows_closed false, the last window going posts no Quit.
TEST_F(RootWindowManagerTest, WithoutTerminateFlagTheLoopKeepsRunning) {
  context_.reset();  // one context per process
  context_ = std::make_unique<FakeMainContext>(false);
  Create()->ReportDestroyed();
  cef_sim::RunUntilIdle();
  EXPECT_EQ(loop_.quit_count, 0);
}

// b is created first and so is the main window; it stays listed because destroy_on_close is false,
// while a leaves the set inside its own Close.
TEST_F(RootWindowManagerTest, CloseAllWindowsClosesEachWindowOnTheMainThread) {
  manager().CloseAllWindows(true);  // empty: nothing happens
  CefRefPtr<FakeRootWindow> b = Create();  // the main window, which stays: nothing more is asked
  CefRefPtr<FakeRootWindow> a = Create();
  b->destroy_on_close = false;

  // Joined before the check, so a still having no Close can only mean the call was posted to the
  // main thread.
  std::thread([this] { manager().CloseAllWindows(false); }).join();
  EXPECT_TRUE(a->closes.empty()) << "called elsewhere, it waits for the main thread";
  cef_sim::RunUntilIdle();
  const std::thread::id main_thread = std::this_thread::get_id();
  ASSERT_EQ(a->closes, std::vector<bool>{false});
  ASSERT_EQ(b->closes, std::vector<bool>{false});
  EXPECT_EQ(a->close_threads[0], main_thread);
  EXPECT_EQ(b->close_threads[0], main_thread);

  // Only b is still listed, so only b sees the forced Close, giving b {false, true} and a one
  // entry.
  manager().CloseAllWindows(true);  // a left the set while closing; b is still there
  EXPECT_EQ(a->closes.size(), 1u);
  EXPECT_EQ(b->closes, (std::vector<bool>{false, true}));
  // Without this report b would stay in the set and TearDown would find it alive.
  b->ReportDestroyed();
}

// At shut-down the windows still open close by force, and the loop is quit again once the last
// has gone, also after it was quit once already.
TEST_F(RootWindowManagerTest, WindowsLeftOpenCloseByForceAndQuitTheLoopAgain) {
  // Returns whether a window is left to wait for; with none open it is false.
  EXPECT_FALSE(manager().CloseWindowsLeftOpen()) << "nothing is open: nothing to wait for";
  // A browser without a root window came and went: the loop was told to end once.
  manager().AddUnownedBrowser(10, 0);
  manager().RemoveUnownedBrowser(10, 0);
  cef_sim::RunUntilIdle();
  ASSERT_EQ(loop_.quit_count, 1);

  CefRefPtr<FakeRootWindow> main = Create();
  CefRefPtr<FakeRootWindow> other = Create();
  main->destroy_on_close = false;
  other->destroy_on_close = false;
  // Both windows keep destroy_on_close false so they stay open after the forced Close, letting the
  // test count Quit as each one goes.
  EXPECT_TRUE(manager().CloseWindowsLeftOpen());
  EXPECT_EQ(main->closes, std::vector<bool>{true});
  EXPECT_EQ(other->closes, std::vector<bool>{true});
  other->ReportDestroyed();
  cef_sim::RunUntilIdle();
  EXPECT_EQ(loop_.quit_count, 1) << "a window is still open";
  main->ReportDestroyed();
  cef_sim::RunUntilIdle();
  EXPECT_EQ(loop_.quit_count, 2);
  EXPECT_FALSE(manager().CloseWindowsLeftOpen());
}

TEST_F(RootWindowManagerTest, ExitClosesAllWindowsUnforced) {
  CefRefPtr<FakeRootWindow> window = Create();
  // Called through the RootWindowDelegate interface, as a window reports it.
  static_cast<client::RootWindowDelegate&>(manager()).OnExit(window.get());
  EXPECT_EQ(window->closes, std::vector<bool>{false});
}

// Deletion of a window whose last reference drops off the main thread is posted to the main
// thread.
TEST_F(RootWindowManagerTest, LastReleaseElsewhereDeletesOnTheMainThread) {
  CefRefPtr<FakeRootWindow> window = Create();
  window->ReportDestroyed();  // the manager lets go of its reference
  // Taken as a snapshot so the check compares counts before and after, not against zero.
  const int live = FakeRootWindow::live_count;
  // The reference is moved into the thread, so the last release happens there.
  std::thread([w = std::move(window)]() mutable { w = nullptr; }).join();
  EXPECT_EQ(FakeRootWindow::live_count, live) << "deletion waits for the main thread";
  cef_sim::RunUntilIdle();
  EXPECT_EQ(FakeRootWindow::live_count, live - 1);
  EXPECT_EQ(FakeRootWindow::last_destroyed_on, std::this_thread::get_id());
}

// Hears each root window that goes, and whether it was the main one.
class GoneRecorder : public client::ProgramShellDelegate {
 public:
  // Records one entry per root window the program is told has gone: true for the main one.
  void OnRootWindowDestroyed(bool main_window) override { gone.push_back(main_window); }
  std::vector<bool> gone;
};

// The run's first window is the main one from the start of its making (its Init makes the native
// window, before the manager lists it), whichever window is active, until it has gone; then no
// window is. Each window that goes is told once to the program, as the main one only for it.
TEST_F(RootWindowManagerTest, TheRunsFirstWindowIsTheMainOneAndNoOtherTakesItsRole) {
  // The scoped delegate puts the recorder in place for this test only and restores the previous
  // one when the test ends.
  GoneRecorder recorder;
  orvel_test::ScopedShellDelegate scoped(&recorder);
  EXPECT_FALSE(manager().GetMainRootWindow());
  CefRefPtr<FakeRootWindow> first = Create();
  CefRefPtr<FakeRootWindow> second = Create();
  CefRefPtr<FakeRootWindow> third = Create();
  // Init itself checks whether the manager already names this window as main, so true here means
  // the role is set before the manager lists the window.
  EXPECT_TRUE(first->main_during_init);
  EXPECT_FALSE(second->main_during_init);
  third->Activate();
  EXPECT_EQ(manager().GetMainRootWindow().get(), first.get());

  second->ReportDestroyed();
  EXPECT_EQ(manager().GetMainRootWindow().get(), first.get());
  // The main window going asks every other window to close (see the next test); with this flag
  // false, third stays open after that.
  third->destroy_on_close = false;
  first->ReportDestroyed();
  EXPECT_FALSE(manager().GetMainRootWindow()) << "the oldest open window took the role";
  // The manager has already dropped first, so no second entry is recorded: gone stays at three
  // entries, {false for second, true for first, false for third}.
  first->ReportDestroyed();  // no longer known
  third->ReportDestroyed();
  EXPECT_FALSE(manager().GetMainRootWindow());
  EXPECT_EQ(recorder.gone, (std::vector<bool>{false, true, false}));
}

// Once the main window has gone the program is ending: every other window is asked once, through
// its page, to close; a window made later is asked as soon as the manager has it, also when its
// making began before the end (listed later, on the main thread).
TEST_F(RootWindowManagerTest, TheMainWindowGoingClosesEveryOtherWindowAndEachMadeLater) {
  CefRefPtr<FakeRootWindow> main = Create();
  CefRefPtr<FakeRootWindow> open = Create();
  open->destroy_on_close = false;  // its page takes a while
  CefRefPtr<FakeRootWindow> listed_late;
  // The manager lists a window made off the main thread only later, on the main thread, so
  // listed_late is not yet in the set when main goes.
  std::thread([&] { listed_late = Create(); }).join();  // listed later, on the main thread
  listed_late->destroy_on_close = false;
  EXPECT_TRUE(open->closes.empty());

  main->ReportDestroyed();
  // open is asked at once, unforced. listed_late is asked only once RunUntilIdle lists it, and
  // open is not asked a second time.
  EXPECT_EQ(open->closes, std::vector<bool>{false});
  EXPECT_TRUE(listed_late->closes.empty());
  cef_sim::RunUntilIdle();
  EXPECT_EQ(listed_late->closes, std::vector<bool>{false});
  EXPECT_EQ(open->closes, std::vector<bool>{false}) << "asked once";

  // Once the main window has gone, a new window is closed as soon as it is listed. It keeps
  // destroy_on_close true, so it is already gone again and does not hold off the quit.
  CefRefPtr<FakeRootWindow> made_after = Create();
  EXPECT_FALSE(made_after->main_during_init);
  EXPECT_EQ(made_after->closes, std::vector<bool>{false});
  EXPECT_EQ(open->closes, std::vector<bool>{false});
  EXPECT_EQ(loop_.quit_count, 0);

  open->ReportDestroyed();
  listed_late->ReportDestroyed();
  cef_sim::RunUntilIdle();
  EXPECT_EQ(loop_.quit_count, 1) << "the program ends with its last window";
}

// stranger has the manager as delegate but was never created through it, so its destroy report
// leaves known active; known is then reported gone so TearDown finds no window alive.
TEST_F(RootWindowManagerTest, UnknownWindowDestroyedChangesNothing) {
  CefRefPtr<FakeRootWindow> known = Create();
  CefRefPtr<FakeRootWindow> stranger = new FakeRootWindow();
  stranger->InitForTest(&manager());
  stranger->ReportDestroyed();
  EXPECT_EQ(manager().GetActiveRootWindow().get(), known.get());
  known->ReportDestroyed();
}

// Each row stores an opener/popup pair, asks with another pair and gives the expected match. A
// stored 0 in either field never matches. An asked popup of -1 matches any popup of the same
// opener: {3,5} asked {3,-1} is true, asked {4,-1} is false.
TEST(RootWindowPopupIdTest, MatchesOnlyPopupsOfTheOpener) {
  struct Row {
    int opener, popup;          // stored
    int ask_opener, ask_popup;  // asked
    bool match;
  };
  const Row rows[] = {
      {0, 0, 0, 0, false},  {0, 0, 0, -1, false}, {0, 5, 0, 5, false},
      {3, 0, 3, -1, false}, {3, 5, 3, 5, true},   {3, 5, 3, 6, false},
      {3, 5, 4, 5, false},  {3, 5, 3, -1, true},  {3, 5, 4, -1, false},
  };
  for (const Row& row : rows) {
    // Made with browser id 0, so it has no browser, and no manager is involved.
    CefRefPtr<FakeRootWindow> window = new FakeRootWindow();
    window->SetPopupId(row.opener, row.popup);
    EXPECT_EQ(window->IsPopupIdMatch(row.ask_opener, row.ask_popup), row.match)
        << row.opener << "/" << row.popup << " asked " << row.ask_opener << "/" << row.ask_popup;
  }
}

// Each row gives the flags before and after, plus the one warning expected, or none. DevTools with
// Views forces Chrome style, and Chrome style or Views turns windowless rendering off. The capture
// is made afresh in each row so that one row's warning cannot satisfy another.
TEST(SanityCheckWindowConfigTest, CorrectsStyleAndRenderingWithWarnings) {
  struct Row {
    bool is_devtools, use_views, alloy, osr;
    bool alloy_after, osr_after;
    const char* warning;
  };
  const Row rows[] = {
      {false, false, true, false, true, false, nullptr},
      {false, false, true, true, true, true, nullptr},
      {true, true, true, false, false, false,
       "Alloy style is not supported with Chrome runtime DevTools; using Chrome style."},
      {false, false, false, true, false, false,
       "Windowless rendering is not supported with Chrome style; using windowed rendering."},
      {false, true, true, true, true, false,
       "Windowless rendering is not supported with Views; using windowed rendering."},
  };
  for (const Row& row : rows) {
    cef_sim::ScopedLogCapture log;
    bool alloy = row.alloy, osr = row.osr;
    client::SanityCheckWindowConfig(row.is_devtools, row.use_views, alloy, osr);
    EXPECT_EQ(alloy, row.alloy_after);
    EXPECT_EQ(osr, row.osr_after);
    if (row.warning)
      EXPECT_TRUE(log.Contains(row.warning, cef_logging::LOGGING_WARNING)) << row.warning;
    else
      EXPECT_TRUE(log.records().empty());
  }
}

// DevTools without Views fails a check rather than being corrected; the parentheses are escaped
// because the expected message is a regex.
TEST(SanityCheckWindowConfigDeathTest, DevToolsWithoutViewsIsFatal) {
  bool alloy = true, osr = false;
  EXPECT_DEATH(client::SanityCheckWindowConfig(true, false, alloy, osr),
               "Check failed: !\\(is_devtools && !use_views\\). ");
}

// With the test factory cleared, RootWindow::Create falls back to the kinds the installed program
// shell delegate supplies.
TEST(RootWindowCreateTest, NativeWindowByDefaultAndViewsWindowOnUseViews) {
  client::SetRootWindowFactoryForTesting(nullptr);
  client::InstallProgramShellDelegate();  // the program's kinds of root window
  CefRefPtr<RootWindow> native = RootWindow::Create(false, true);
  ASSERT_TRUE(native);
  EXPECT_FALSE(native->IsViewsHosted());
  EXPECT_EQ(native->GetWindowHandle(), nullptr);  // no native window before Init
  CefRefPtr<RootWindow> views = RootWindow::Create(true, true);
  ASSERT_TRUE(views);
  EXPECT_TRUE(views->IsViewsHosted());
  EXPECT_EQ(views->GetWindowHandle(), nullptr);  // no Views window before Init
}

}  // namespace

namespace {

// Each helper call sets the static popup_window_created for the length of the call only and then
// restores true, so later popups and other tests see the default again.
class PopupTest : public RootWindowManagerTest {
 protected:
  CefRefPtr<FakeRootWindow> CreatePopup(int opener, int popup_id, bool created = true) {
    FakeRootWindow::popup_window_created = created;
    CefPopupFeatures features;
    CefWindowInfo window_info;
    CefRefPtr<CefClient> client;
    CefBrowserSettings settings;
    CefRefPtr<RootWindow> window = manager().CreateRootWindowAsPopup(
        false, true, true, false, opener, popup_id, false, features, window_info, client, settings);
    FakeRootWindow::popup_window_created = true;
    return static_cast<FakeRootWindow*>(window.get());
  }
};

// The popup keeps the opener and popup ids it was given, and making it leaves a temporary window
// in place.
TEST_F(PopupTest, PopupWindowIsMadeWithItsIdsAndATemporaryParent) {
  CefRefPtr<FakeRootWindow> popup = CreatePopup(1, 4);
  ASSERT_TRUE(popup);
  EXPECT_TRUE(popup->popup_init);
  EXPECT_EQ(popup->opener_browser_id(), 1);
  EXPECT_EQ(popup->popup_id(), 4);
  EXPECT_NE(client::TempWindow::GetWindowHandle(), nullptr);
  EXPECT_EQ(context_->browser_settings_filled, 1);
  popup->ReportDestroyed();
}

// The manager returns no window in either case, and live_count staying 0 shows the factory was
// never used.
TEST_F(PopupTest, DefaultPopupHandlingMakesNoWindow) {
  context_->use_default_popup = true;
  EXPECT_FALSE(CreatePopup(1, 4));
  EXPECT_EQ(FakeRootWindow::live_count, 0);

  // Native DevTools windows are always left to the engine.
  context_->use_default_popup = false;
  CefPopupFeatures features;
  CefWindowInfo window_info;
  CefRefPtr<CefClient> client;
  CefBrowserSettings settings;
  EXPECT_FALSE(manager().CreateRootWindowAsPopup(false, true, true, false, 1, 0, true, features,
                                                 window_info, client, settings));
  EXPECT_EQ(FakeRootWindow::live_count, 0);
}

// main has browser 1, shown 2, never_created 3 and other_opener 4. The request with popup -1 takes
// every popup of opener 1: shown gets an unforced Close, never_created is dropped from the set
// without one, and the unowned browser 50 of browser 1 gets a close request. other_opener has
// opener 9 and is left alone, though its popup id 2 equals shown's.
TEST_F(PopupTest, AbortOrCloseEveryPopupOfAnOpener) {
  CefRefPtr<FakeRootWindow> main = Create();  // browser 1
  CefRefPtr<FakeRootWindow> shown = CreatePopup(1, 2);
  shown->destroy_on_close = false;
  CefRefPtr<FakeRootWindow> never_created = CreatePopup(1, 3, false);
  CefRefPtr<FakeRootWindow> other_opener = CreatePopup(9, 2);
  CefRefPtr<cef_sim::SimBrowser> unowned = cef_sim::SimBrowser::Create(50);
  manager().AddUnownedBrowser(50, 1);

  cef_sim::ScopedLogCapture log;
  manager().AbortOrClosePopup(1, -1);
  EXPECT_EQ(shown->closes, std::vector<bool>{false});
  EXPECT_TRUE(never_created->closes.empty()) << "dropped without Close";
  EXPECT_TRUE(other_opener->closes.empty());
  EXPECT_TRUE(main->closes.empty());
  EXPECT_EQ(unowned->close_requests(), std::vector<bool>{false});
  EXPECT_TRUE(log.Contains("Closing popup 2 of browser 1"));
  EXPECT_TRUE(log.Contains("Aborting popup 3 of browser 1"));
  EXPECT_TRUE(log.Contains("Closing popup browser 50 of browser 1"));

  // Only the popup window that was never created has left the set.
  EXPECT_EQ(manager().GetWindowForBrowser(never_created->GetBrowser()->GetIdentifier()), nullptr);
  EXPECT_EQ(manager().GetWindowForBrowser(shown->GetBrowser()->GetIdentifier()).get(), shown.get());

  manager().RemoveUnownedBrowser(50, 1);
  // shown is still listed because destroy_on_close is false, so these reports are needed for
  // TearDown.
  for (auto& window : {main, shown, other_opener}) window->ReportDestroyed();
}

TEST_F(PopupTest, AbortOrCloseOnePopup) {
  CefRefPtr<FakeRootWindow> a = CreatePopup(1, 2);
  CefRefPtr<FakeRootWindow> b = CreatePopup(1, 3);
  // Made from another thread the call is posted, and only popup 3 of opener 1 (b) is closed; b
  // then destroys itself on Close.
  std::thread([this] { manager().AbortOrClosePopup(1, 3); }).join();
  EXPECT_TRUE(b->closes.empty()) << "runs on the main thread";
  cef_sim::RunUntilIdle();
  EXPECT_TRUE(a->closes.empty());
  EXPECT_EQ(b->closes, std::vector<bool>{false});
  a->ReportDestroyed();
}

// Request contexts need the engine initialised.
class RequestContextTest : public testing::Test {
 protected:
  // "app" stands in for the program path as argv[0]. The char pointers point into args_'s strings,
  // so args_ must not change once argv_ is built. The engine is initialised before the loop and
  // context exist.
  void Start(std::vector<std::string> args) {
    args_ = std::move(args);
    args_.insert(args_.begin(), "app");
    for (std::string& arg : args_) argv_.push_back(arg.data());
    CefSettings settings;
    ASSERT_TRUE(CefInitialize(CefMainArgs(static_cast<int>(argv_.size()), argv_.data()), settings,
                              nullptr, nullptr));
    loop_ = std::make_unique<FakeMainMessageLoop>();
    context_ = std::make_unique<FakeMainContext>(false);
  }
  // The context is destroyed before the loop, and the engine is shut down last, only if Start got
  // as far as initialising it.
  void TearDown() override {
    context_.reset();
    loop_.reset();
    if (cef_sim::EngineInitialized()) CefShutdown();
  }
  RootWindowManager& manager() { return *context_->GetRootWindowManager(); }

  std::vector<std::string> args_;
  std::vector<char*> argv_;
  std::unique_ptr<FakeMainMessageLoop> loop_;
  std::unique_ptr<FakeMainContext> context_;
};

// The callback form delivers the shared context later, on the UI thread. That context shares with
// the global one, allows popups from the start address, and is handed out again on each later
// request, with or without a callback.
TEST_F(RequestContextTest, SharedContextAllowsPopupsOfTheStartAddressAndIsHandedOutAgain) {
  RUN_IN_FRESH_PROCESS();  // the engine starts once per process
  Start({});
  CefRefPtr<CefRequestContext> first_seen, second_seen;
  manager().GetRequestContext(
      base::BindOnce([](CefRefPtr<CefRequestContext>* out,
                        CefRefPtr<CefRequestContext> context) { *out = context; },
                     &first_seen));
  cef_sim::RunUntilIdle();
  ASSERT_TRUE(first_seen);
  EXPECT_TRUE(first_seen->IsSharingWith(CefRequestContext::GetGlobalContext()));
  EXPECT_EQ(first_seen->GetContentSetting("https://start.test/", "https://start.test/",
                                          CEF_CONTENT_SETTING_TYPE_POPUPS),
            CEF_CONTENT_SETTING_VALUE_ALLOW);

  manager().GetRequestContext(
      base::BindOnce([](CefRefPtr<CefRequestContext>* out,
                        CefRefPtr<CefRequestContext> context) { *out = context; },
                     &second_seen));
  EXPECT_FALSE(second_seen) << "the callback runs later, on the UI thread";
  cef_sim::RunUntilIdle();
  ASSERT_TRUE(second_seen);
  EXPECT_TRUE(second_seen->IsSame(first_seen));
  EXPECT_TRUE(manager().GetRequestContext()->IsSame(first_seen));
}

// Each per-browser context is distinct, and its cache path is the given cache path plus a
// backslash and a number.
TEST_F(RequestContextTest, PerBrowserContextsGetTheirOwnStorage) {
  RUN_IN_FRESH_PROCESS();  // the engine starts once per process
  Start({"--request-context-per-browser", "--cache-path=C:\\cache"});
  CefRefPtr<CefRequestContext> a = manager().GetRequestContext();
  CefRefPtr<CefRequestContext> b = manager().GetRequestContext();
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_FALSE(a->IsSame(b));
  const std::string path = a->GetCachePath().ToString();
  EXPECT_EQ(path.rfind("C:\\cache\\", 0), 0u) << path;
  // substr(9) skips the nine characters of the prefix checked above.
  EXPECT_GT(std::stoll(path.substr(9)), 1600000000LL) << "seconds since 1970";
}

// With the shared-cache switch, the context uses the cache path itself, with no subdirectory.
TEST_F(RequestContextTest, PerBrowserContextsMayShareTheCache) {
  RUN_IN_FRESH_PROCESS();  // the engine starts once per process
  Start({"--request-context-per-browser", "--request-context-shared-cache",
         "--cache-path=C:\\cache"});
  EXPECT_EQ(manager().GetRequestContext()->GetCachePath().ToString(), "C:\\cache");
}

}  // namespace
