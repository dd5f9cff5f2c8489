// The native root window on the simulated desktop: where and how it is created, the system keys
// it swallows, the commands it accepts, and its two-halved close.
#include <gtest/gtest.h>

#include <cwctype>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/sim/dialogs_sim.h"
#include "platform/win/sim/machine_sim.h"
#include "platform/win/sim/system_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/windows.h"
#include "shell/browser_window.h"
#include "shell/foreign_message_log.h"
#include "shell/image_cache.h"
#include "shell/root_window_win.h"
#include "startup/program_shell_delegate.h"
#include "tests/shell/root_window_fakes.h"
#include "tests/support/fresh_process.h"
#include "tests/support/message_flood.h"
#include "tests/support/send_from_another_thread.h"

namespace {

using client::RootWindow;
using client::RootWindowConfig;
using client::RootWindowConfigPtr;
using orvel_test::SendFromAnotherThread;
using client::RootWindowWin;

// Records what the window reports to its owner.
class RecordingDelegate : public client::RootWindowDelegate {
 public:
  // RecordingDelegate hands back no request context and no image cache, so the window under test
  // runs without either; only the four notifications below are recorded.
  void GetRequestContext(client::RequestContextCallback) override {}
  CefRefPtr<CefRequestContext> GetRequestContext() override { return nullptr; }
  CefRefPtr<client::ImageCache> GetImageCache() override { return nullptr; }
  // Each test command appends its id, so a test can compare the whole sequence, with order and
  // repeats, against the ids it expects.
  void OnTest(RootWindow*, int test_id) override { tests.push_back(test_id); }
  void OnExit(RootWindow*) override { ++exits; }
  void OnRootWindowDestroyed(RootWindow*) override { ++destroyed; }
  void OnRootWindowActivated(RootWindow*) override { ++activated; }

  // Start empty and at zero for each fixture; a test that makes several windows in turn clears
  // them itself between cases.
  std::vector<int> tests;
  int exits = 0;
  int destroyed = 0;
  int activated = 0;
};

// A browser window whose browser the test makes and closes.
class FakeBrowserWindow : public client::BrowserWindow {
 public:
  // The delegate is only stored; no method here calls it.
  explicit FakeBrowserWindow(client::BrowserWindowDelegate* delegate) : delegate(delegate) {}
  // Records only where and how large the browser was asked to be; no browser exists until the test
  // assigns one to the browser field, so GetBrowser returns null until then.
  void CreateBrowser(HWND parent, const CefRect& rect, const CefBrowserSettings&,
                     CefRefPtr<CefDictionaryValue>, CefRefPtr<CefRequestContext>) override {
    created_in = parent;
    created_rect = rect;
  }
  void GetPopupConfig(HWND, CefWindowInfo&, CefRefPtr<CefClient>&, CefBrowserSettings&) override {}
  void ShowPopup(HWND, int, int, size_t, size_t) override {}
  void Show() override {}
  void Hide() override {}
  void SetBounds(int, int, size_t, size_t) override {}
  void SetFocus(bool) override {}
  // Null until the test sets handle, so until then the root window has no browser child to move,
  // size or hand messages to.
  HWND GetWindowHandle() const override { return handle; }
  CefRefPtr<CefBrowser> GetBrowser() const override { return browser.get(); }
  // Reports only what the test has set, which lets a test say when the page has agreed to close.
  bool IsClosing() const override { return closing; }

  client::BrowserWindowDelegate* delegate;
  CefRefPtr<cef_sim::SimBrowser> browser;
  // The root window lays out or forwards to this window only once it is set.
  HWND handle = nullptr;  // the browser's own window, when the test gives it one
  bool closing = false;
  // Parent and rectangle of the last CreateBrowser call, checked against the root window's client
  // area.
  HWND created_in = nullptr;
  CefRect created_rect;
};

// Points at the browser window the fake factory made last; the root window owns it through the
// returned unique_ptr, so it is valid only while that root window keeps its browser window.
FakeBrowserWindow* g_last_browser_window = nullptr;

// Matches the factory signature; the flag and string are ignored and every call yields a fresh
// FakeBrowserWindow, remembered in g_last_browser_window.
std::unique_ptr<client::BrowserWindow> MakeFakeBrowserWindow(client::BrowserWindowDelegate* delegate,
                                                             bool, const std::string&) {
  auto window = std::make_unique<FakeBrowserWindow>(delegate);
  g_last_browser_window = window.get();
  return window;
}

// Runs the messages posted to the window, as the main loop would.
void DispatchPosted(HWND hwnd) {
  // Filtering on hwnd leaves other windows' messages queued; the loop ends once none for this
  // window remains, so messages posted while dispatching are run too.
  MSG msg;
  while (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Runs the main loop's tasks (the engine's UI tasks here), then the messages posted to the window.
void RunTasksAndMessages(HWND hwnd) {
  // Tasks go first so that work they post as window messages is dispatched in the same call.
  cef_sim::RunUntilIdle();
  DispatchPosted(hwnd);
}

class RootWindowWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the simulated desktop so windows, classes, fonts, dialogs and logs from an earlier
    // test are gone.
    win_sim::Reset();
    // The lines of a flood of ignored messages begin afresh in each test.
    client::ForeignMessageLog::FlushAll();
    // The window takes its class name from string 101 and its title from string 103, as the first
    // test checks against these two values.
    win_sim::AddStringResource(GetModuleHandleW(L"OrvelCorvane.dll"), 101, L"ORVELCORVANE");
    win_sim::AddStringResource(GetModuleHandleW(L"OrvelCorvane.dll"), 103, L"orvelcorvane");
    // Engine threads come before the main loop, and TearDown destroys them in the reverse order.
    threads_ = std::make_unique<cef_sim::ScopedEngineThreads>();
    loop_ = std::make_unique<orvel_test::FakeMainMessageLoop>();
    // Cleared so a test sees only the browser window made during its own run.
    g_last_browser_window = nullptr;
  }
  void TearDown() override {
    // Removed first, so no window made after this point uses the fake factory unless a test sets
    // it again.
    client::SetBrowserWindowFactory(nullptr);
    // A forced close for every window still held, so none outlives the loop and engine threads
    // reset below.
    for (auto& window : windows_) window->Close(true);
    windows_.clear();
    // Runs the work these closes queued while the engine threads and loop still exist.
    cef_sim::RunUntilIdle();
    loop_.reset();
    threads_.reset();
    win_sim::Reset();
  }

  // A root window whose browser window has a live browser (id 7).
  CefRefPtr<RootWindowWin> MakeWithBrowser(bool with_controls) {
    // The factory must be set before Make, since Init creates the browser window through it.
    client::SetBrowserWindowFactory(&MakeFakeBrowserWindow);
    CefRefPtr<RootWindowWin> window = Make(true, with_controls);
    browser_window_ = g_last_browser_window;
    // The browser is attached after Init, so the window was created without one and only later
    // code sees it.
    browser_window_->browser = cef_sim::SimBrowser::Create(7);
    return window;
  }
  // Valid only after MakeWithBrowser, which sets browser_window_ and its browser.
  std::vector<std::string> HostCalls() { return browser_window_->browser->host_calls(); }

  CefRefPtr<RootWindowWin> Make(bool always_on_top, bool with_controls = false,
                                CefRect bounds = CefRect()) {
    CefRefPtr<RootWindowWin> window(new RootWindowWin(true));
    // Built from an empty command line, so only the three fields set below differ from the
    // defaults.
    RootWindowConfigPtr config(new RootWindowConfig(CefCommandLine::CreateCommandLine()));
    config->always_on_top = always_on_top;
    config->with_controls = with_controls;
    config->bounds = bounds;
    // Init may queue work for the UI thread; the RunUntilIdle after it lets that work finish
    // before the test looks at the window.
    window->Init(&delegate_, std::move(config), CefBrowserSettings());
    cef_sim::RunUntilIdle();
    // The fixture keeps a reference to every window it makes so TearDown can close each one.
    windows_.push_back(window);
    return window;
  }

  // Set only by MakeWithBrowser; null in tests that make windows with Make alone.
  FakeBrowserWindow* browser_window_ = nullptr;
  RecordingDelegate delegate_;
  std::unique_ptr<cef_sim::ScopedEngineThreads> threads_;
  std::unique_ptr<orvel_test::FakeMainMessageLoop> loop_;
  std::vector<CefRefPtr<RootWindowWin>> windows_;
};

// With an empty bounds rectangle the window fills the simulated primary work area, 1920 by 1040
// from the origin, shown normally, topmost exactly when always_on_top is set.
TEST_F(RootWindowWinTest, WithoutBoundsTheWindowCoversThePrimaryWorkArea) {
  const struct {
    bool always_on_top;
    bool topmost;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& c : cases) {
    // A new window per case; both stay in windows_ until TearDown.
    CefRefPtr<RootWindowWin> window = Make(c.always_on_top);
    ASSERT_TRUE(window->GetWindowHandle());
    const auto info = win_sim::GetWindowInfo(window->GetWindowHandle());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->class_name, L"ORVELCORVANE");
    EXPECT_EQ(info->title, L"orvelcorvane");
    EXPECT_EQ(info->rect.left, 0);
    EXPECT_EQ(info->rect.top, 0);
    EXPECT_EQ(info->rect.right, 1920);
    EXPECT_EQ(info->rect.bottom, 1040);
    EXPECT_EQ(info->style & 0x02CF0000u, 0x02CF0000u);  // overlapped, clipping its children
    EXPECT_EQ(info->style & (WS_MAXIMIZE | WS_MINIMIZE), 0u);
    EXPECT_EQ(info->topmost, c.topmost);
    // Topmost is checked both as the simulator's flag and through the extended style bit, so the
    // two must agree.
    EXPECT_EQ((info->ex_style & WS_EX_TOPMOST) != 0, c.topmost);
    EXPECT_TRUE(info->visible);
    EXPECT_EQ(info->show_command, SW_SHOWNORMAL);
    EXPECT_TRUE(window->IsWindowCreated());
  }
}

TEST_F(RootWindowWinTest, ConfiguredBoundsAreUsedUnchanged) {
  // Bounds are origin plus size: the right edge is 100 + 800 = 900 and the bottom edge 50 + 600 =
  // 650, with no adjustment for the frame or work area.
  CefRefPtr<RootWindowWin> window = Make(true, false, CefRect(100, 50, 800, 600));
  const auto info = win_sim::GetWindowInfo(window->GetWindowHandle());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->rect.left, 100);
  EXPECT_EQ(info->rect.top, 50);
  EXPECT_EQ(info->rect.right, 900);
  EXPECT_EQ(info->rect.bottom, 650);
}

TEST_F(RootWindowWinTest, AltSpaceAndTheKeyboardMenuNeverReachTheDefaultProcedure) {
  CefRefPtr<RootWindowWin> window = Make(true);
  HWND hwnd = window->GetWindowHandle();
  // The SC_KEYMENU cases with low bits set show the check masks those bits off, while other system
  // keys, characters and commands pass to the default procedure.
  const struct {
    UINT message;
    WPARAM wparam;
    bool swallowed;
    const char* log;
  } cases[] = {
      {WM_SYSKEYDOWN, VK_SPACE, true, "RootWndProc: Blocking WM_SYSKEYDOWN Alt-Space"},
      {WM_SYSCHAR, 0x20, true, "RootWndProc: Blocking WM_SYSCHAR Alt-Space"},
      {WM_SYSCOMMAND, SC_KEYMENU, true, "RootWndProc: Blocking SC_KEYMENU"},
      {WM_SYSCOMMAND, SC_KEYMENU | 0x0F, true, "RootWndProc: Blocking SC_KEYMENU"},
      {WM_SYSCOMMAND, SC_KEYMENU | 0x01, true, "RootWndProc: Blocking SC_KEYMENU"},
      {WM_SYSKEYDOWN, VK_F4, false, nullptr},
      {WM_SYSCHAR, 'a', false, nullptr},
      {WM_SYSCOMMAND, SC_MOVE, false, nullptr},
  };
  // Each case starts with a fresh log capture and a cleared message log, so a result from an
  // earlier case cannot satisfy a later one.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.message << " " << c.wparam);
    client::ForeignMessageLog::FlushAll();  // each case's message is the first of its kind
    cef_sim::ScopedLogCapture log;
    win_sim::ClearMessageLog();
    // The window answers 0 whether it swallows the message or passes it on, so only the
    // default-procedure log tells the two apart.
    EXPECT_EQ(SendMessageW(hwnd, c.message, c.wparam, 0), 0);
    bool reached_default = false;
    // Any call to the default procedure for this window with this message counts as having reached
    // it.
    for (const auto& call : win_sim::DefWindowProcCalls()) {
      if (call.hwnd == hwnd && call.message == c.message) reached_default = true;
    }
    EXPECT_EQ(reached_default, !c.swallowed);
    if (c.log) {
      EXPECT_TRUE(log.Contains(c.log, cef_logging::LOGGING_INFO));
    }
  }
}

// Without controls no id reaches the delegate; with controls 32700 and 32718 are reported in the
// order sent, and exactly one OnExit comes from the remaining ids.
TEST_F(RootWindowWinTest, TestAndExitCommandsNeedAWindowWithControls) {
  const struct {
    bool with_controls;
    std::vector<int> tests;
    int exits;
  } cases[] = {{false, {}, 0}, {true, {32700, 32718}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.with_controls);
    delegate_.tests.clear();
    delegate_.exits = 0;
    // A new window per case; the delegate is shared, so its records were cleared just above.
    CefRefPtr<RootWindowWin> window = Make(true, c.with_controls);
    HWND hwnd = window->GetWindowHandle();
    // 32700 and 32718 sit at the two ends of the ids the expected results accept as tests, and
    // 32719 just past the upper one is not reported.
    for (WPARAM id : {32700, 32718, 105}) SendMessageW(hwnd, WM_COMMAND, id, 0);
    SendMessageW(hwnd, WM_COMMAND, 32719, 0);  // not a test command
    EXPECT_EQ(delegate_.tests, c.tests);
    EXPECT_EQ(delegate_.exits, c.exits);
  }
}

TEST_F(RootWindowWinTest, ToolBarAndFindCommandsNeedAWindowWithControls) {
  CefRefPtr<RootWindowWin> window = MakeWithBrowser(false);
  HWND hwnd = window->GetWindowHandle();
  cef_sim::ScopedLogCapture log;
  // The four tool bar ids and the find id are all sent to a window without controls, yet it has a
  // live browser, so an empty host call list shows each was refused and not merely lacking a
  // browser.
  for (WPARAM id : {200, 201, 202, 203, 32501}) SendMessageW(hwnd, WM_COMMAND, id, 0);
  EXPECT_EQ(win_sim::OpenFindDialog(hwnd), nullptr);
  EXPECT_TRUE(HostCalls().empty());
  // Any program can send them: the first with its number, then how many.
  EXPECT_TRUE(log.Contains("ignoring command 200 of a window without controls",
                           cef_logging::LOGGING_WARNING));
  // Flushing ends the flood and writes its summary line with the count, 5 here.
  client::ForeignMessageLog::FlushAll();
  EXPECT_TRUE(log.Contains("ignoring command: the flood ended after 5 message(s)"));
  // Two lines in all for five messages: the first one and the summary.
  EXPECT_EQ(log.Count("ignoring command"), 2u);
}

TEST_F(RootWindowWinTest, AForeignFindMessageIsIgnoredAndLogged) {
  CefRefPtr<RootWindowWin> window = Make(true);
  // Registering the same name gives the same message number the common find dialog uses, so the
  // window takes this as a find notification.
  const UINT find_message = RegisterWindowMessageW(L"commdlg_FindReplace");
  // A zeroed structure at an address the window never handed out, with only the find-next flag
  // set.
  FINDREPLACEW forged = {};
  forged.Flags = FR_FINDNEXT;
  cef_sim::ScopedLogCapture log;
  // The window answers 0 and goes on running.
  EXPECT_EQ(SendMessageW(window->GetWindowHandle(), find_message, 0,
                         reinterpret_cast<LPARAM>(&forged)),
            0);
  EXPECT_TRUE(
      log.Contains("does not carry this window's find state", cef_logging::LOGGING_WARNING));
  EXPECT_TRUE(window->GetWindowHandle());  // the program goes on
}

// With no browser there is nothing to ask, so the unforced close destroys the window once the
// posted messages run, and the delegate hears of it exactly once.
TEST_F(RootWindowWinTest, WithoutABrowserCloseDestroysTheWindowAndReportsOnce) {
  CefRefPtr<RootWindowWin> window = Make(true);
  HWND hwnd = window->GetWindowHandle();
  window->Close(false);
  DispatchPosted(hwnd);
  EXPECT_FALSE(IsWindow(hwnd));
  // The handle is cleared once the native window is gone.
  EXPECT_EQ(window->GetWindowHandle(), nullptr);
  EXPECT_EQ(delegate_.destroyed, 1);
}

TEST_F(RootWindowWinTest, FirstCloseWaitsForTheBrowserAndTheSecondHalfReports) {
  client::SetBrowserWindowFactory(&MakeFakeBrowserWindow);
  CefRefPtr<RootWindowWin> window = Make(true);
  HWND hwnd = window->GetWindowHandle();
  ASSERT_TRUE(g_last_browser_window);
  // The browser is created as a child of the root window.
  EXPECT_EQ(g_last_browser_window->created_in, hwnd);  // the browser is made in the client area
  RECT client = {};
  GetClientRect(hwnd, &client);
  // Without controls the browser fills the whole client area from its origin.
  EXPECT_EQ(g_last_browser_window->created_rect, CefRect(0, 0, client.right, client.bottom));
  g_last_browser_window->browser = cef_sim::SimBrowser::Create(7);

  // The first WM_CLOSE asks the browser to close and keeps the window.
  window->Close(false);
  DispatchPosted(hwnd);
  EXPECT_TRUE(IsWindow(hwnd));
  // Exactly one close request reaches the browser, and it is unforced.
  EXPECT_EQ(g_last_browser_window->browser->close_requests(), std::vector<bool>{false});
  EXPECT_EQ(delegate_.destroyed, 0);

  // The browser goes first: the window follows and the second half reports.
  g_last_browser_window->browser->Close();
  g_last_browser_window->browser = nullptr;
  // Reporting the browser's destruction queues the window's own forced close instead of destroying
  // it at once.
  window->OnBrowserWindowDestroyed();
  EXPECT_EQ(delegate_.destroyed, 0);
  // Running the queued close destroys the native window, and only then is the delegate told.
  cef_sim::RunUntilIdle();  // the posted forced close
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(delegate_.destroyed, 1);
}

// A close asked for in any way (the program's own, the caption's close button, another program's
// WM_CLOSE sent or posted: the updater's, the system's End task) asks the page first; the window
// goes once the browser has agreed.
TEST_F(RootWindowWinTest, EveryCloseAsksThePageFirstThenTheWindowGoes) {
  // Each way is a plain function pointer; the lambdas below capture nothing, so they convert to
  // it.
  struct Way {
    const char* name;
    void (*ask)(RootWindowWin*, HWND);
  };
  const Way ways[] = {
      {"the program's Close", [](RootWindowWin* window, HWND) { window->Close(false); }},
      {"SC_CLOSE on the window's thread",
       [](RootWindowWin*, HWND hwnd) { SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"WM_CLOSE sent from another thread",
       [](RootWindowWin*, HWND hwnd) { SendFromAnotherThread(hwnd, WM_CLOSE, 0); }},
      {"SC_CLOSE sent from another thread",
       [](RootWindowWin*, HWND hwnd) { SendFromAnotherThread(hwnd, WM_SYSCOMMAND, SC_CLOSE); }},
      {"WM_CLOSE posted", [](RootWindowWin*, HWND hwnd) { PostMessageW(hwnd, WM_CLOSE, 0, 0); }},
  };
  // A fresh window with a browser for each way, so close requests are counted from zero each time.
  for (const Way& way : ways) {
    CefRefPtr<RootWindowWin> window = MakeWithBrowser(false);
    HWND hwnd = window->GetWindowHandle();
    way.ask(window.get(), hwnd);
    DispatchPosted(hwnd);
    // Whichever way the close was asked, the window stays while the browser has not closed.
    EXPECT_TRUE(IsWindow(hwnd)) << way.name;  // until the browser has closed
    // Every way ends in the same single unforced request to the browser.
    EXPECT_EQ(browser_window_->browser->close_requests(), std::vector<bool>{false}) << way.name;

    // The page agreed: the browser window tells the root window, which queues its own close; the
    // engine's WM_CLOSE, taken first here, takes the window, and the own close finds it gone.
    browser_window_->closing = true;
    window->OnBrowserWindowClosing();
    // The engine's WM_CLOSE is posted after the root window queued its own close, but
    // DispatchPosted runs messages before any task.
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    DispatchPosted(hwnd);
    EXPECT_FALSE(IsWindow(hwnd)) << way.name;
    // The queued close now runs on a destroyed window and must do nothing to it.
    cef_sim::RunUntilIdle();
  }
}

// Another program of the same user keeps the window's thread's queue full, so that no WM_CLOSE
// can be posted to it. The program's close still asks the page, through the task queue, during
// the flood; and once the page has agreed the window goes although the engine's WM_CLOSE is
// refused: it closes itself, through the task queue, as its browser is closing.
TEST_F(RootWindowWinTest, ACloseCompletesWhileAnotherProgramFillsTheQueue) {
  // The simulated queue accepts only 32 posted messages, so the flood below can fill it.
  win_sim::SetPostQuota(32);
  CefRefPtr<RootWindowWin> window = MakeWithBrowser(false);
  HWND hwnd = window->GetWindowHandle();
  // The flood posts from another thread to the current thread's queue until the quota refuses
  // more.
  orvel_test::MessageFlood flood(GetCurrentThreadId());
  // Nothing below is meaningful unless the queue is full first.
  ASSERT_TRUE(flood.WaitUntilFull());

  cef_sim::ScopedLogCapture log;
  // The post of WM_CLOSE fails, is logged, and the close request goes through the task queue
  // instead.
  window->Close(false);
  EXPECT_TRUE(
      log.Contains("WM_CLOSE could not be posted (error 1816)", cef_logging::LOGGING_WARNING));
  // Only tasks run here; no message is dispatched, so the request reached the browser through a
  // task.
  cef_sim::RunUntilIdle();  // tasks only: the queue stays full
  EXPECT_EQ(browser_window_->browser->close_requests(), std::vector<bool>{false});
  EXPECT_TRUE(IsWindow(hwnd)) << "until the browser has closed";

  browser_window_->closing = true;
  window->OnBrowserWindowClosing();
  // With the queue still full, the engine's own close message cannot arrive.
  EXPECT_FALSE(PostMessageW(hwnd, WM_CLOSE, 0, 0)) << "the engine's WM_CLOSE is refused";
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
  // The close queued by OnBrowserWindowClosing runs as a task and destroys the window without any
  // message.
  cef_sim::RunUntilIdle();
  EXPECT_FALSE(IsWindow(hwnd));
  // The flood is still going, so the window went while its queue was never drained.
  EXPECT_TRUE(flood.running());
  flood.Stop();
}

TEST_F(RootWindowWinTest, NativeWindowGoingFirstReportsWhenTheBrowserHasClosed) {
  client::SetBrowserWindowFactory(&MakeFakeBrowserWindow);
  CefRefPtr<RootWindowWin> window = Make(true);
  HWND hwnd = window->GetWindowHandle();
  // A forced close destroys the native window at once, without asking the browser, which here has
  // none.
  window->Close(true);
  EXPECT_FALSE(IsWindow(hwnd));
  // The delegate is not told while the browser window has yet to report its destruction.
  EXPECT_EQ(delegate_.destroyed, 0);
  // The browser window's destruction is the second half; only then is the delegate told, once.
  window->OnBrowserWindowDestroyed();
  EXPECT_EQ(delegate_.destroyed, 1);
}

// A close asked while the window is still being made (before Init made its native window) is
// kept: once the window exists an unforced close asks its browser, a forced one destroys it.
TEST_F(RootWindowWinTest, ACloseAskedBeforeTheWindowExistsIsCarriedOutOnceItDoes) {
  // Each order is tried with a forced and an unforced close asked before Init.
  for (const bool force : {true, false}) {
    SCOPED_TRACE(force ? "forced" : "not forced");
    client::SetBrowserWindowFactory(&MakeFakeBrowserWindow);
    CefRefPtr<RootWindowWin> window(new RootWindowWin(true));
    windows_.push_back(window);
    // No native window exists yet, so the close can only be remembered.
    window->Close(force);
    // A default config: not topmost, no controls, empty bounds.
    window->Init(&delegate_, RootWindowConfigPtr(new RootWindowConfig()), CefBrowserSettings());
    // Carried out once the call that made the window is over.
    const HWND hwnd = window->GetWindowHandle();
    ASSERT_TRUE(hwnd);
    // The browser is attached after Init returns and before the remembered close runs, so an
    // unforced close finds a browser to ask.
    g_last_browser_window->browser = cef_sim::SimBrowser::Create(7);
    RunTasksAndMessages(hwnd);
    if (force) {
      EXPECT_FALSE(IsWindow(hwnd));
      // No window of the class is left, so the forced close did not leave a second window behind.
      EXPECT_TRUE(win_sim::WindowsOfClass(L"ORVELCORVANE").empty());
      // A forced close does not ask the browser.
      EXPECT_TRUE(g_last_browser_window->browser->close_requests().empty());
      continue;
    }
    EXPECT_EQ(g_last_browser_window->browser->close_requests(), std::vector<bool>{false});
    EXPECT_TRUE(IsWindow(hwnd)) << "until the browser has closed";
  }
}

// --- Tool bar, commands, find and about dialogs, regions and the browser's notifications ---

std::wstring Lower(std::wstring text) {
  // Control class names may come back in any case, so comparisons are made on the lowered name.
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

std::wstring TextOf(HWND hwnd) {
  // Reads at most 255 characters plus the terminator; longer text is cut off.
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  return text;
}

TEST_F(RootWindowWinTest, AWindowWithControlsHasATooBarOfFourButtonsAndAnAddressBox) {
  CefRefPtr<RootWindowWin> plain = Make(true, false);
  // A window without controls returns null for every tool bar handle.
  for (HWND control : plain->GetToolBarHandles()) EXPECT_EQ(control, nullptr);

  CefRefPtr<RootWindowWin> window = Make(false, true);
  const std::vector<HWND> controls = window->GetToolBarHandles();
  const struct {
    const wchar_t* text;
    int id;
    int left;
  } buttons[] = {{L"Back", 200, 0}, {L"Forward", 201, 72}, {L"Reload", 202, 144}, {L"Stop", 203, 216}};
  RECT client = {};
  GetClientRect(window->GetWindowHandle(), &client);
  POINT origin = {0, 0};
  ClientToScreen(window->GetWindowHandle(), &origin);
  // Only the first four handles are buttons; the fifth is the address box checked below.
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto info = win_sim::GetWindowInfo(controls[i]);
    ASSERT_TRUE(info);
    EXPECT_EQ(Lower(info->class_name), L"button");
    EXPECT_EQ(info->title, buttons[i].text);
    EXPECT_EQ(info->parent, window->GetWindowHandle());
    EXPECT_EQ(GetWindowLongPtrW(controls[i], GWLP_ID), buttons[i].id);
    // Or-ing in the visible bit makes the check hold whether or not the control is already shown
    // when it is read.
    EXPECT_EQ(info->style | WS_VISIBLE, 0x58000000u);  // child, visible, disabled
    EXPECT_FALSE(info->enabled);
    // Positions are screen coordinates, so they are made relative to the client origin before
    // comparing.
    EXPECT_EQ(info->rect.left - origin.x, buttons[i].left);
    EXPECT_EQ(info->rect.top - origin.y, 0);
    EXPECT_EQ(info->rect.right - info->rect.left, 72);
    EXPECT_EQ(info->rect.bottom - info->rect.top, 24);
  }
  const auto edit = win_sim::GetWindowInfo(controls[4]);
  ASSERT_TRUE(edit);
  EXPECT_EQ(Lower(edit->class_name), L"edit");
  EXPECT_EQ(edit->style | WS_VISIBLE, 0x588000C0u);
  // The address box starts where the fourth button ends, 4 times 72 = 288, and runs to the right
  // edge of the client area.
  EXPECT_EQ(edit->rect.left - origin.x, 288);
  EXPECT_EQ(edit->rect.right - origin.x, client.right);
  // The controls use Arial of 14 pixels.
  const auto fonts = win_sim::Fonts();
  ASSERT_FALSE(fonts.empty());
  EXPECT_EQ(edit->font, fonts.back().font);
  EXPECT_EQ(fonts.back().face, L"Arial");
  EXPECT_EQ(fonts.back().height, 14);
}

TEST_F(RootWindowWinTest, TheBrowserSitsBelowTheToolBarAndMovesWithIt) {
  client::SetBrowserWindowFactory(&MakeFakeBrowserWindow);
  CefRefPtr<RootWindowWin> window = Make(false, true);
  HWND hwnd = window->GetWindowHandle();
  RECT client = {};
  GetClientRect(hwnd, &client);
  // With controls the browser is placed below the 24-pixel tool bar, so its height is the client
  // height less 24.
  EXPECT_EQ(g_last_browser_window->created_rect, CefRect(0, 24, client.right, client.bottom - 24));

  // Once the browser has its window, a resize lays out the bar and the browser together.
  g_last_browser_window->handle = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 24, 10,
                                                  10, hwnd, nullptr, nullptr, nullptr);
  // Resizing the root window makes it lay out the tool bar and the browser again.
  SetWindowPos(hwnd, nullptr, 0, 0, 1000, 700, SWP_NOZORDER);
  GetClientRect(hwnd, &client);
  RECT browser = {};
  GetWindowRect(g_last_browser_window->handle, &browser);
  POINT origin = {0, 0};
  ClientToScreen(hwnd, &origin);
  EXPECT_EQ(browser.left - origin.x, 0);
  EXPECT_EQ(browser.top - origin.y, 24);
  // After the resize the browser still spans the full client width and starts 24 pixels down.
  EXPECT_EQ(browser.right - browser.left, client.right);
  EXPECT_EQ(browser.bottom - browser.top, client.bottom - 24);
  RECT edit = {};
  GetWindowRect(window->GetToolBarHandles()[4], &edit);
  // The address box stretches with the new client width.
  EXPECT_EQ(edit.right - origin.x, client.right);
}

TEST_F(RootWindowWinTest, LoadingStateEnablesTheToolBar) {
  CefRefPtr<RootWindowWin> window = MakeWithBrowser(true);
  const std::vector<HWND> c = window->GetToolBarHandles();
  const struct {
    bool loading, back, forward;
  } cases[] = {{true, true, false}, {false, false, true}, {false, true, true}};
  for (const auto& t : cases) {
    window->OnSetLoadingState(t.loading, t.back, t.forward);
    EXPECT_EQ(IsWindowEnabled(c[0]) != 0, t.back);
    EXPECT_EQ(IsWindowEnabled(c[1]) != 0, t.forward);
    EXPECT_EQ(IsWindowEnabled(c[2]) != 0, !t.loading);
    EXPECT_EQ(IsWindowEnabled(c[3]) != 0, t.loading);
    EXPECT_TRUE(IsWindowEnabled(c[4]));
  }
}

TEST_F(RootWindowWinTest, TheAddressBoxShowsTheAddressAndEnterLoadsWhatWasTyped) {
  CefRefPtr<RootWindowWin> window = MakeWithBrowser(true);
  HWND edit = window->GetToolBarHandles()[4];
  // Non-ASCII characters in the narrow address come out intact as the box's wide text.
  window->OnSetAddress("https://start.test/\u00e9t\u00e9");
  EXPECT_EQ(TextOf(edit), L"https://start.test/\u00e9t\u00e9");

  SetWindowTextW(edit, L"");
  // The address is typed character by character through WM_CHAR, as a user would.
  for (wchar_t c : std::wstring(L"https://typed.test/")) SendMessageW(edit, WM_CHAR, c, 0);
  // Enter is taken by the box and answered with 0, and it loads the typed text in the main frame.
  EXPECT_EQ(SendMessageW(edit, WM_CHAR, VK_RETURN, 0), 0);
  EXPECT_EQ(browser_window_->browser->GetMainFrame()->GetURL().ToString(), "https://typed.test/");

  // An empty box loads nothing.
  SetWindowTextW(edit, L"");
  SendMessageW(edit, WM_CHAR, VK_RETURN, 0);
  // The URL from the previous load is unchanged, so an empty box led to no load.
  EXPECT_EQ(browser_window_->browser->GetMainFrame()->GetURL().ToString(), "https://typed.test/");
}

TEST_F(RootWindowWinTest, ToolBarCommandsReachTheBrowser) {
  CefRefPtr<RootWindowWin> window = MakeWithBrowser(true);
  for (WPARAM id : {200, 201, 202, 203}) {
    EXPECT_EQ(SendMessageW(window->GetWindowHandle(), WM_COMMAND, id, 0), 0);
  }
  // Each tool bar id maps to one browser host call, in the order the commands were sent.
  EXPECT_EQ(HostCalls(), (std::vector<std::string>{"GoBack", "GoForward", "Reload", "StopLoad"}));

  // Without a browser the commands do nothing.
  CefRefPtr<RootWindowWin> bare = Make(true, true);
  for (WPARAM id : {200, 201, 202, 203}) SendMessageW(bare->GetWindowHandle(), WM_COMMAND, id, 0);
}

TEST_F(RootWindowWinTest, AboutOpensTheModalDialogOnlyInAWindowWithControls) {
  CefRefPtr<RootWindowWin> main_window = Make(true, false);
  // In a window without controls the about command opens no dialog.
  SendMessageW(main_window->GetWindowHandle(), WM_COMMAND, 104, 0);
  EXPECT_TRUE(win_sim::ShownDialogs().empty());

  CefRefPtr<RootWindowWin> window = Make(true, true);
  // The simulated dialog closes at once with the given answer, so each send returns after a full
  // modal run.
  for (int answer : {IDOK, IDCANCEL}) {
    win_sim::SetDialogAnswer(answer);
    EXPECT_EQ(SendMessageW(window->GetWindowHandle(), WM_COMMAND, 104, 0), 0);
  }
  const auto shown = win_sim::ShownDialogs();
  ASSERT_EQ(shown.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    // Both dialogs come from the same resource of the module, owned by the root window.
    EXPECT_EQ(shown[i].resource, 103u);
    EXPECT_EQ(shown[i].owner, window->GetWindowHandle());
    EXPECT_EQ(shown[i].instance, GetModuleHandleW(L"OrvelCorvane.dll"));
  }
  EXPECT_EQ(shown[0].result, IDOK);
  EXPECT_EQ(shown[1].result, IDCANCEL);
  // The owner is enabled again after the modal dialogs have returned.
  EXPECT_TRUE(IsWindowEnabled(window->GetWindowHandle()));
}

TEST_F(RootWindowWinTest, TheFindDialogSearchesTheBrowserAndStopsWhenClosed) {
  CefRefPtr<RootWindowWin> window = MakeWithBrowser(true);
  HWND hwnd = window->GetWindowHandle();
  // The find command opens the system find dialog owned by the root window.
  SendMessageW(hwnd, WM_COMMAND, 32501, 0);
  HWND dialog = win_sim::OpenFindDialog(hwnd);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(window->GetFindDialogHandle(), dialog);
  EXPECT_EQ(window->find_state()->lStructSize, 80u);
  EXPECT_EQ(window->find_state()->Flags & (FR_HIDEWHOLEWORD | FR_DOWN), FR_HIDEWHOLEWORD | FR_DOWN);
  // The buffer length is in bytes: 80 characters of two bytes each give 160.
  EXPECT_EQ(window->find_state()->wFindWhatLen, 80 * sizeof(WCHAR));  // 80 characters, in bytes

  // A second find command gives the open dialog the focus instead of opening another.
  SetFocus(hwnd);
  SendMessageW(hwnd, WM_COMMAND, 32501, 0);
  EXPECT_EQ(GetFocus(), dialog);
  EXPECT_EQ(win_sim::OpenFindDialog(hwnd), dialog);

  // The first press begins a search: StopFinding then Find with its last figure 0; the second
  // changes only the first flag and continues with last figure 1; the third changes the second
  // flag, so the search is stopped and begun anew; new text does the same.
  ASSERT_TRUE(win_sim::PressFindNext(dialog, L"needle", true, false));
  ASSERT_TRUE(win_sim::PressFindNext(dialog, L"needle", false, false));
  ASSERT_TRUE(win_sim::PressFindNext(dialog, L"needle", false, true));
  ASSERT_TRUE(win_sim::PressFindNext(dialog, L"other", true, true));
  // Closing the dialog stops the search once more and clears the window's dialog handle.
  ASSERT_TRUE(win_sim::CloseFindDialog(dialog));
  EXPECT_EQ(HostCalls(), (std::vector<std::string>{
                             "StopFinding(1)", "Find(needle,1,0,0)",
                             "Find(needle,0,0,1)",
                             "StopFinding(1)", "Find(needle,0,1,0)",
                             "StopFinding(1)", "Find(other,1,1,0)",
                             "StopFinding(1)"}));
  EXPECT_EQ(window->GetFindDialogHandle(), nullptr);

  // A new dialog starts a new search.
  browser_window_->browser->ClearHostCalls();
  SendMessageW(hwnd, WM_COMMAND, 32501, 0);
  ASSERT_TRUE(win_sim::PressFindNext(win_sim::OpenFindDialog(hwnd), L"other", true, true));
  // A new dialog begins afresh with StopFinding, though the text and flags match the last search
  // of the old one.
  EXPECT_EQ(HostCalls(), (std::vector<std::string>{"StopFinding(1)", "Find(other,1,1,0)"}));
}

TEST_F(RootWindowWinTest, AnActiveFindDialogIsTheLoopsModelessDialog) {
  CefRefPtr<RootWindowWin> window = MakeWithBrowser(true);
  SendMessageW(window->GetWindowHandle(), WM_COMMAND, 32501, 0);
  HWND dialog = win_sim::OpenFindDialog(window->GetWindowHandle());
  ASSERT_TRUE(dialog);
  // Activating the dialog makes it the main loop's modeless dialog, so the loop can route the
  // dialog's messages.
  EXPECT_EQ(SendMessageW(dialog, WM_ACTIVATE, WA_ACTIVE, 0), 0);
  EXPECT_EQ(loop_->modeless_dialog.load(), dialog);
  // Deactivation clears it, so the loop no longer treats the dialog specially.
  SendMessageW(dialog, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(loop_->modeless_dialog.load(), nullptr);
}

TEST_F(RootWindowWinTest, AForgedFindMessageDoesNotSearchWhileTheDialogIsOpen) {
  CefRefPtr<RootWindowWin> window = MakeWithBrowser(true);
  SendMessageW(window->GetWindowHandle(), WM_COMMAND, 32501, 0);
  // A copy of the window's own find state: same fields, but at another address.
  FINDREPLACEW forged = *window->find_state();
  WCHAR text[80] = L"secret";
  forged.lpstrFindWhat = text;
  forged.Flags = FR_FINDNEXT | FR_DOWN;
  cef_sim::ScopedLogCapture log;
  SendMessageW(window->GetWindowHandle(), RegisterWindowMessageW(L"commdlg_FindReplace"), 0,
               reinterpret_cast<LPARAM>(&forged));
  // The copy is refused for its address, not its contents, so no find reaches the browser.
  EXPECT_TRUE(HostCalls().empty());
  EXPECT_TRUE(
      log.Contains("does not carry this window's find state", cef_logging::LOGGING_WARNING));
}

TEST_F(RootWindowWinTest, DraggableRegionsMakeTheCaptionAndAnEmptyListUndoesTheSubclassing) {
  CefRefPtr<RootWindowWin> window = Make(false, true);
  HWND hwnd = window->GetWindowHandle();
  HWND back = window->GetToolBarHandles()[0];
  // The button's own procedure is saved to check that subclassing replaces it and the empty list
  // restores it.
  const LONG_PTR back_proc = GetWindowLongPtrW(back, GWLP_WNDPROC);
  POINT origin = {0, 0};
  ClientToScreen(hwnd, &origin);
  // Converts a client offset to screen coordinates, as WM_NCHITTEST expects.
  auto hit = [&](HWND target, int x, int y) {
    return SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(origin.x + x, origin.y + y));
  };

  // The second rectangle is not draggable and lies inside the first, so it cuts a hole in the
  // caption area.
  window->OnSetDraggableRegions({{CefRect(0, 0, 200, 100), true}, {CefRect(10, 10, 20, 20), false}});
  const struct {
    int x, y;
    LRESULT root;
  } cases[] = {{5, 5, HTCAPTION}, {15, 15, HTCLIENT}, {150, 90, HTCAPTION}, {300, 300, HTCLIENT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(hit(hwnd, c.x, c.y), c.root);
  }
  // A child lets the root window answer for the draggable part (the back button starts at 0,0).
  EXPECT_EQ(hit(back, 5, 5), HTTRANSPARENT);
  EXPECT_EQ(hit(back, 15, 15), HTCLIENT);
  EXPECT_NE(GetPropW(back, L"CefParentWndProc"), nullptr);
  EXPECT_NE(GetPropW(back, L"CefDraggableRegion"), nullptr);
  EXPECT_NE(GetWindowLongPtrW(back, GWLP_WNDPROC), back_proc);

  // An empty list removes the caption areas, restores each child's procedure and removes both
  // properties.
  window->OnSetDraggableRegions({});
  EXPECT_EQ(GetWindowLongPtrW(back, GWLP_WNDPROC), back_proc);
  EXPECT_EQ(GetPropW(back, L"CefParentWndProc"), nullptr);
  EXPECT_EQ(GetPropW(back, L"CefDraggableRegion"), nullptr);
  EXPECT_EQ(hit(hwnd, 5, 5), HTCLIENT);
  EXPECT_EQ(hit(back, 5, 5), HTCLIENT);
}

TEST_F(RootWindowWinTest, MovesSizesAndAccessibilityRequestsReachTheBrowserHost) {
  CefRefPtr<RootWindowWin> window = MakeWithBrowser(false);
  HWND hwnd = window->GetWindowHandle();
  // Calls made while the window was created are cleared so only those from the move count.
  browser_window_->browser->ClearHostCalls();
  // A pure move tells the host a move or resize began and that screen information changed.
  SetWindowPos(hwnd, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(HostCalls(), (std::vector<std::string>{"NotifyMoveOrResizeStarted",
                                                   "NotifyScreenInfoChanged"}));
  browser_window_->browser->ClearHostCalls();
  // A pure resize tells the host only that screen information changed.
  SetWindowPos(hwnd, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(HostCalls(), std::vector<std::string>{"NotifyScreenInfoChanged"});

  browser_window_->browser->ClearHostCalls();
  SendMessageW(hwnd, WM_GETOBJECT, 0, 0);  // not the client area
  EXPECT_TRUE(HostCalls().empty());
  // OBJID_CLIENT is negative; as a DWORD widened to LPARAM it gives a different value on 64-bit,
  // and the window takes both as the client area.
  for (LPARAM client : {OBJID_CLIENT, static_cast<LPARAM>(static_cast<DWORD>(OBJID_CLIENT))}) {
    SendMessageW(hwnd, WM_GETOBJECT, 0, client);
  }
  EXPECT_EQ(HostCalls(), (std::vector<std::string>{"SetAccessibilityState(1)",
                                                   "SetAccessibilityState(1)"}));
}

TEST_F(RootWindowWinTest, EngineTasksMayNestOnlyWhileTheSystemSizesOrMovesTheWindow) {
  CefRefPtr<RootWindowWin> window = Make(true);
  HWND hwnd = window->GetWindowHandle();
  // The check of nestable tasks needs the test to run on the engine's UI thread.
  ASSERT_TRUE(CefCurrentlyOn(TID_UI));
  const struct {
    WPARAM command;
    std::vector<bool> calls;
  } cases[] = {{SC_MOVE, {true, false}}, {SC_SIZE | 0x2, {true, false}}, {SC_MINIMIZE, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    cef_sim::ClearNestableTasksAllowedCalls();
    win_sim::ClearMessageLog();
    SendMessageW(hwnd, WM_SYSCOMMAND, c.command, 0);
    EXPECT_EQ(cef_sim::NestableTasksAllowedCalls(), c.calls);
    bool reached_default = false;
    for (const auto& call : win_sim::DefWindowProcCalls()) {
      reached_default |= call.hwnd == hwnd && call.message == WM_SYSCOMMAND;
    }
    // In every case the command still reaches the default procedure, which does the move or size.
    EXPECT_TRUE(reached_default);
  }
  // Undoes the minimise so the window is left in its normal state.
  ShowWindow(hwnd, SW_RESTORE);
}

// The program's answers, with single-window mode as the test sets it.
class SingleWindowShell : public client::ProgramShellDelegate {
 public:
  // Read on each call, so a test can switch modes on a window that already exists.
  bool IsSingleWindowMode() override { return single; }
  bool single = false;
};

// Whether a WM_SYSCOMMAND to the window reached the default procedure since the message log was
// cleared.
bool SystemCommandReachedDefault(HWND hwnd) {
  // Only WM_SYSCOMMAND for this window counts; other messages in the log are skipped.
  for (const auto& call : win_sim::DefWindowProcCalls()) {
    if (call.hwnd == hwnd && call.message == WM_SYSCOMMAND) return true;
  }
  return false;
}

// Single-window mode keeps every root window where it is: no system command from its caption
// (dragging it, its system menu) or from another program moves, sizes, minimises, maximises or
// restores it. Out of that mode each reaches the default procedure.
TEST_F(RootWindowWinTest, InSingleWindowModeNoSystemCommandMovesOrSizesTheWindow) {
  SingleWindowShell shell;
  // The scoped delegate makes the shell answer from this object for the rest of the test.
  orvel_test::ScopedShellDelegate scoped(&shell);
  CefRefPtr<RootWindowWin> window = Make(true);
  HWND hwnd = window->GetWindowHandle();
  for (bool single : {true, false}) {
    shell.single = single;
    // The size and move commands carry low bits, so the check must ignore them, as with the
    // keyboard menu.
    for (WPARAM command : {SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_SIZE | 0x8, SC_MOVE | 0x2}) {
      SCOPED_TRACE(::testing::Message() << "single " << single << ", command " << command);
      win_sim::ClearMessageLog();
      SendMessageW(hwnd, WM_SYSCOMMAND, command, 0);
      EXPECT_EQ(SystemCommandReachedDefault(hwnd), !single);
      if (single) {
        // Refused commands also leave the window neither minimised nor maximised.
        EXPECT_FALSE(IsIconic(hwnd) || IsZoomed(hwnd));
      }
    }
    // Restores the window between the two modes, since out of single-window mode the commands take
    // effect.
    ShowWindow(hwnd, SW_RESTORE);
  }
}

// Another program posts the window such system commands as fast as it can: each is refused all the
// same, and the flood writes its first command, then counts, not a line each (here, the clock
// standing still, its total once a quiet second has ended it).
TEST_F(RootWindowWinTest, AFloodOfSystemCommandsIsRefusedEachTimeWithBoundedLines) {
  // The count is high enough that a line per command would show as far more than the two lines
  // expected.
  constexpr int kFlood = 1000;
  SingleWindowShell shell;
  shell.single = true;
  orvel_test::ScopedShellDelegate scoped(&shell);
  CefRefPtr<RootWindowWin> window = Make(true);
  HWND hwnd = window->GetWindowHandle();
  RECT before = {};
  GetWindowRect(hwnd, &before);
  const WPARAM commands[] = {SC_MINIMIZE, SC_MAXIMIZE, SC_SIZE | 0x8, SC_MOVE | 0x2, SC_RESTORE};
  cef_sim::ScopedLogCapture log;
  win_sim::ClearMessageLog();
  // The posting thread is joined before dispatch, so all posts are queued before the window
  // handles any of them.
  std::thread([hwnd, &commands] {
    for (int i = 0; i < kFlood; ++i) {
      // The five commands cycle by index modulo the array size, so each is posted 200 times.
      EXPECT_TRUE(PostMessageW(hwnd, WM_SYSCOMMAND, commands[i % std::size(commands)], 0));
    }
  }).join();
  DispatchPosted(hwnd);

  // None of the thousand reached the default procedure.
  EXPECT_FALSE(SystemCommandReachedDefault(hwnd));
  EXPECT_FALSE(IsIconic(hwnd) || IsZoomed(hwnd));
  RECT after = {};
  GetWindowRect(hwnd, &after);
  // The window rectangle is compared field by field with the one read before the flood.
  EXPECT_EQ(std::tie(before.left, before.top, before.right, before.bottom),
            std::tie(after.left, after.top, after.right, after.bottom));
  // The first command posted, SC_MINIMIZE, is the one named in the flood's first line.
  EXPECT_TRUE(log.Contains("RootWndProc: ignoring system command 0xf020 in single-window mode",
                           cef_logging::LOGGING_WARNING));
  // A thousand refusals have produced a single line so far.
  EXPECT_EQ(log.Count("RootWndProc: ignoring system command"), 1u);
  // The simulated clock moves on by a quiet second, ending the flood.
  win_sim::AdvanceClock(1000);
  // Ticking lets each log notice the quiet time and write its summary with the total.
  client::ForeignMessageLog::TickAll();
  EXPECT_TRUE(log.Contains("RootWndProc: ignoring system command: the flood ended after " +
                           std::to_string(kFlood) + " message(s)"));
  EXPECT_EQ(log.Count("RootWndProc: ignoring system command"), 2u);
}

// The child's view of WM_SIZING: the rectangle it was handed, read while it handles the message.
RECT g_sizing_rect_seen = {};
// Copies the rectangle during the message itself, while the sender's rectangle still exists.
LRESULT CALLBACK SizingRecorder(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SIZING) g_sizing_rect_seen = *reinterpret_cast<const RECT*>(lparam);
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST_F(RootWindowWinTest, SizingIsHandedToTheBrowserWhileItsRectangleExists) {
  client::SetBrowserWindowFactory(&MakeFakeBrowserWindow);
  CefRefPtr<RootWindowWin> window = Make(false);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = SizingRecorder;
  wc.lpszClassName = L"SizingRecorder";
  RegisterClassExW(&wc);
  g_last_browser_window->handle = CreateWindowExW(0, L"SizingRecorder", L"", WS_CHILD, 0, 0, 10, 10,
                                                  window->GetWindowHandle(), nullptr, nullptr, nullptr);
  // Cleared so a value left by an earlier run cannot pass the check.
  g_sizing_rect_seen = RECT{};
  {
    // The rectangle lives only in this block, so the child can have read it only while the root
    // window was handling the send.
    RECT sizing = {1, 2, 300, 400};
    SendMessageW(window->GetWindowHandle(), WM_SIZING, 8, reinterpret_cast<LPARAM>(&sizing));
  }
  // The child saw the same right and bottom edges the root window was handed.
  EXPECT_EQ(g_sizing_rect_seen.right, 300);
  EXPECT_EQ(g_sizing_rect_seen.bottom, 400);
}

TEST_F(RootWindowWinTest, TheClassBackgroundIsTheEnginesBackgroundColour) {
  // A main context whose background colour is the one the window class should use.
  struct ColouredContext : orvel_test::FakeMainContext {
    uint32_t GetBackgroundColor() override { return 0xFF102030; }  // 0xAARRGGBB
  };
  // The context is made before Make so the class is registered while it exists.
  auto context = std::make_unique<ColouredContext>();
  Make(true);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(L"OrvelCorvane.dll"), L"ORVELCORVANE", &wc));
  // The alpha byte is dropped and the rest read as red, green and blue: 0xFF102030 gives RGB(0x10,
  // 0x20, 0x30).
  EXPECT_EQ(win_sim::BrushColor(wc.hbrBackground), RGB(0x10, 0x20, 0x30));
  // The windows are closed here, while the context still exists, instead of in TearDown after it
  // is gone.
  for (auto& window : windows_) window->Close(true);
  windows_.clear();
  context.reset();
}

// The process's DPI awareness, the user32 functions and the screen scale are read once per
// process: these tests run alone in a fresh one.
TEST_F(RootWindowWinTest, APerMonitorAwareWindowScalesItsFrameAndToolBarWithItsMonitor) {
  // The rest of the test runs in a new process, so no value read earlier is reused.
  RUN_IN_FRESH_PROCESS();
  win_sim::SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE);
  // 144 DPI is one and a half times the base scale of 96.
  win_sim::SetScreenDpi(144);
  CefRefPtr<RootWindowWin> window = Make(false, true);
  HWND hwnd = window->GetWindowHandle();
  // The window asked the system to scale its frame.
  EXPECT_TRUE(win_sim::NonClientDpiScalingEnabled(hwnd));
  // Non-client scaling worked, so the children need no DPI message of their own.
  EXPECT_FALSE(win_sim::ChildWindowDpiMessageEnabled(hwnd));
  RECT back = {};
  GetWindowRect(window->GetToolBarHandles()[0], &back);
  // Button sizes scale with the DPI: 72 times 1.5 gives 108 and 24 times 1.5 gives 36.
  EXPECT_EQ(back.right - back.left, 108);
  EXPECT_EQ(back.bottom - back.top, 36);
  // The font height scales the same way: 14 times 1.5 gives 21.
  EXPECT_EQ(win_sim::Fonts().back().height, 21);
}

TEST_F(RootWindowWinTest, WithoutNonClientScalingChildrenGetTheDpiMessage) {
  RUN_IN_FRESH_PROCESS();
  win_sim::SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE);
  // Without this function the window cannot ask for frame scaling, so it falls back on the child
  // DPI message.
  win_sim::RemoveSystemFunction("EnableNonClientDpiScaling");
  CefRefPtr<RootWindowWin> window = Make(false, true);
  EXPECT_FALSE(win_sim::NonClientDpiScalingEnabled(window->GetWindowHandle()));
  EXPECT_TRUE(win_sim::ChildWindowDpiMessageEnabled(window->GetWindowHandle()));
}

TEST_F(RootWindowWinTest, AnUnawareProcessUsesTheScreenScaleAndNoDpiFunctions) {
  RUN_IN_FRESH_PROCESS();
  // A process that is not DPI aware uses the screen's scale: 120 DPI is 1.25 times 96.
  win_sim::SetScreenDpi(120);
  CefRefPtr<RootWindowWin> window = Make(false, true);
  EXPECT_FALSE(win_sim::NonClientDpiScalingEnabled(window->GetWindowHandle()));
  EXPECT_FALSE(win_sim::ChildWindowDpiMessageEnabled(window->GetWindowHandle()));
  RECT back = {};
  GetWindowRect(window->GetToolBarHandles()[0], &back);
  // 72 times 1.25 gives 90 and 24 times 1.25 gives 30.
  EXPECT_EQ(back.right - back.left, 90);
  EXPECT_EQ(back.bottom - back.top, 30);
}

// The system moves a window to a monitor of another scale: the window takes the rectangle it
// suggests; a change with different horizontal and vertical scales is logged and ignored.
TEST_F(RootWindowWinTest, ADpiChangeTakesTheSuggestedRectangleUnlessTheScalesDiffer) {
  const struct {
    WORD x_dpi;
    WORD y_dpi;
    RECT expected;
    bool logged;
  } cases[] = {
      {144, 144, {200, 100, 1400, 900}, false},
      {96, 144, {0, 0, 1920, 1040}, true},
  };
  for (const auto& c : cases) {
    CefRefPtr<RootWindowWin> window = Make(false);
    HWND hwnd = window->GetWindowHandle();
    RECT suggested = {200, 100, 1400, 900};
    cef_sim::ScopedLogCapture log;
    // The low word carries the horizontal DPI and the high word the vertical.
    SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(c.x_dpi, c.y_dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    const auto info = win_sim::GetWindowInfo(hwnd);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->rect.left, c.expected.left) << c.x_dpi << "x" << c.y_dpi;
    EXPECT_EQ(info->rect.top, c.expected.top);
    EXPECT_EQ(info->rect.right, c.expected.right);
    EXPECT_EQ(info->rect.bottom, c.expected.bottom);
    // The warning is logged only in the unequal case.
    EXPECT_EQ(log.Contains("Received non-square scaling factors", cef_logging::LOGGING_WARNING),
              c.logged);
  }
}

}  // namespace
