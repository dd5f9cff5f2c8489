// Views root windows made by the root-window manager around real browsers of the simulated engine,
// each test in a process of its own (the engine starts once per process): the tool bar of a window
// with controls follows the loading state, the address field loads what is typed, full screen hides
// the tool bar, the test runner's dialog window is modal to its parent, the first placement rule
// that applies places the window, and the window and its browser may end in either order.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/windowed_client_handler.h"
#include "hosting/views/root_window_views.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/image_sim.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/site_map.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/cef/sim/views_sim.h"
#include "platform/cef/views/cef_browser_view.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/windows.h"
#include "shell/browser_process_app.h"
#include "shell/foreign_message_log.h"
#include "shell/window_restore_prefs.h"
#include "startup/program_shell_delegate.h"
#include "tests/client/client_test_support.h"
#include "tests/hosting/views/views_test_support.h"
#include "tests/shell/root_window_fakes.h"
#include "tests/support/engine_tasks.h"
#include "tests/support/fresh_process.h"
#include "tests/support/message_flood.h"
#include "tests/support/win_sim_fixture.h"

namespace {

using orvel_test::views::kBackButtonId;
using orvel_test::views::kForwardButtonId;
using orvel_test::views::kReloadButtonId;
using orvel_test::views::kStopButtonId;
using orvel_test::views::kUrlBarId;

// Views hosting, with the command line the test gives.
class ViewsMainContext : public orvel_test::FakeMainContext {
 public:
  CefRefPtr<CefCommandLine> GetCommandLine() override { return command_line; }
  bool UseViewsGlobal() override { return true; }
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
};

CefRect RectOf(HWND hwnd) {
  RECT rect = {};
  GetWindowRect(hwnd, &rect);
  return CefRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// The main loop on a thread apart from the engine's UI thread (the multi-threaded loop's), busy
// for a while: what is posted to it meanwhile waits, in order, until Release hands it on; then it
// runs as the main loop's on this thread.
class BusyMainLoop : public orvel_test::FakeMainMessageLoop {
 public:
  void PostTask(CefRefPtr<CefTask> task) override {
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (busy_) {
        held_.push_back(std::move(task));
        return;
      }
    }
    FakeMainMessageLoop::PostTask(std::move(task));
  }
  bool RunsTasksOnCurrentThread() const override {
    std::lock_guard<std::mutex> lock(lock_);
    return !busy_ && FakeMainMessageLoop::RunsTasksOnCurrentThread();
  }

  void Hold() {
    std::lock_guard<std::mutex> lock(lock_);
    busy_ = true;
  }
  void Release() {
    std::deque<CefRefPtr<CefTask>> held;
    {
      std::lock_guard<std::mutex> lock(lock_);
      busy_ = false;
      held.swap(held_);
    }
    for (CefRefPtr<CefTask>& task : held) FakeMainMessageLoop::PostTask(std::move(task));
  }

 private:
  mutable std::mutex lock_;
  bool busy_ = false;                       // guarded by lock_
  std::deque<CefRefPtr<CefTask>> held_;  // guarded by lock_
};

class ViewsWindowTest : public WinSimTest {
 protected:
  void SetUp() override {
    WinSimTest::SetUp();
    if (!orvel_test::InFreshProcessChild()) return;
    client::InstallProgramShellDelegate();  // the program's kinds of root window
    HMODULE library = GetModuleHandleW(L"OrvelCorvane.dll");
    win_sim::AddStringResource(library, 101, L"ORVELCORVANE");
    win_sim::AddStringResource(library, 103, L"orvelcorvane");
    orvel_test::views::AddProgramPictures();
    orvel_test::SetToolkitUrl(orvel_test::kTrustedToolkitUrl);
    cef_sim::SetSitePage(first_, "<html><head><title>First</title></head><body></body></html>");
    cef_sim::SetSitePage(second_, "<html><head><title>Second</title></head><body></body></html>");
    // The product's browser application registers the placement preference.
    ASSERT_TRUE(
        CefInitialize(CefMainArgs(), CefSettings(), new client::BrowserProcessApp(), nullptr));
    loop_ = std::make_unique<orvel_test::FakeMainMessageLoop>();
    context_ = std::make_unique<ViewsMainContext>();
  }
  void TearDown() override {
    if (orvel_test::InFreshProcessChild()) {
      context_->GetRootWindowManager()->CloseAllWindows(true);
      cef_sim::RunUntil([] { return cef_sim::ViewsWindowHandles().empty(); });
      cef_sim::RunUntilIdle();
      context_.reset();
      cef_sim::RunUntilIdle();
      CefShutdown();
      loop_.reset();
      cef_sim::ClearSiteMap();
    }
    WinSimTest::TearDown();
  }

  // The test's window (the run's first) going ends the run: a window made later closes at once.
  // Cases each in a window of their own start a run of their own.
  void StartRun() {
    // The last run's windows and browsers have ended before its manager goes.
    EXPECT_TRUE(cef_sim::RunUntil([] {
      return cef_sim::ViewsWindowHandles().empty() && cef_sim::OpenBrowserIds().empty();
    }));
    cef_sim::RunUntilIdle();
    context_.reset();
    cef_sim::RunUntilIdle();
    context_ = std::make_unique<ViewsMainContext>();
  }

  // A Views root window made by the manager, run until its browser has loaded its page.
  CefRefPtr<client::RootWindow> Open(client::RootWindowConfigPtr config) {
    config->url = first_;
    CefRefPtr<client::RootWindow> root =
        context_->GetRootWindowManager()->CreateRootWindow(std::move(config));
    EXPECT_TRUE(root && root->IsViewsHosted());
    EXPECT_TRUE(cef_sim::RunUntil([&] { return root->GetBrowser() && root->GetWindowHandle(); }));
    EXPECT_TRUE(cef_sim::WaitForLoads());
    return root;
  }
  CefRefPtr<client::RootWindow> OpenWithControls() {
    client::RootWindowConfigPtr config(new client::RootWindowConfig());
    config->with_controls = true;
    return Open(std::move(config));
  }

  static CefRefPtr<CefWindow> WindowOf(CefRefPtr<client::RootWindow> root) {
    return cef_sim::ViewsWindowForHandle(root->GetWindowHandle());
  }
  // Which of Back, Forward, Reload and Stop a user can press.
  static std::vector<bool> Buttons(CefRefPtr<client::RootWindow> root) {
    CefRefPtr<CefWindow> window = WindowOf(root);
    std::vector<bool> enabled;
    for (int id : {kBackButtonId, kForwardButtonId, kReloadButtonId, kStopButtonId}) {
      CefRefPtr<CefView> button = window->GetViewForID(id);
      enabled.push_back(button && button->IsEnabled());
    }
    return enabled;
  }
  // The tool bar: the window's panel that holds the Back button.
  static CefRefPtr<CefPanel> ToolBar(CefRefPtr<client::RootWindow> root) {
    CefRefPtr<CefWindow> window = WindowOf(root);
    for (size_t i = 0; i < window->GetChildViewCount(); ++i) {
      CefRefPtr<CefPanel> panel = window->GetChildViewAt(static_cast<int>(i))->AsPanel();
      if (panel && panel->GetViewForID(kBackButtonId)) return panel;
    }
    return nullptr;
  }
  static std::string Committed(CefRefPtr<client::RootWindow> root) {
    const auto record = cef_sim::GetBrowserRecord(root->GetBrowser()->GetIdentifier());
    return record ? record->committed_url : std::string();
  }
  static client::ClientHandlerDelegate* HandlerDelegate(CefRefPtr<client::RootWindow> root) {
    return dynamic_cast<client::ClientHandlerDelegate*>(root.get());
  }
  // Runs the engine's tasks on this thread one at a time until a browser is open; that browser,
  // or null after the safety limit.
  static CefRefPtr<CefBrowser> RunTasksUntilABrowserExists() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::vector<int> open = cef_sim::OpenBrowserIds();
      if (!open.empty()) return CefBrowserHost::GetBrowserByIdentifier(open.front());
      if (cef_sim::RunPendingTasksOnCurrentThread(1) == 0)
        cef_sim::WaitForTaskOnCurrentThread(std::chrono::milliseconds(5));
    }
    return nullptr;
  }

  const std::string first_ = orvel_test::kTrustedToolkitUrl;
  const std::string second_ = std::string(orvel_test::kTrustedToolkitUrl) + "second.html";
  std::unique_ptr<orvel_test::FakeMainMessageLoop> loop_;
  std::unique_ptr<ViewsMainContext> context_;
};

TEST_F(ViewsWindowTest, ToolBarButtonsFollowTheLoadingState) {
  RUN_IN_FRESH_PROCESS();
  CefRefPtr<client::RootWindow> root = OpenWithControls();
  // The loaded start page: nothing to go back or forward to, nothing to stop.
  EXPECT_EQ(Buttons(root), (std::vector<bool>{false, false, true, false}));

  const struct {
    bool is_loading, can_go_back, can_go_forward;
    std::vector<bool> enabled;  // Back, Forward, Reload, Stop
  } cases[] = {
      {true, false, false, {false, false, false, true}},
      {false, true, false, {true, false, true, false}},
      {false, false, true, {false, true, true, false}},
      {true, true, true, {true, true, false, true}},
      {false, false, false, {false, false, true, false}},
  };
  for (const auto& c : cases) {
    HandlerDelegate(root)->OnSetLoadingState(c.is_loading, c.can_go_back, c.can_go_forward);
    EXPECT_EQ(Buttons(root), c.enabled)
        << c.is_loading << " " << c.can_go_back << " " << c.can_go_forward;
  }
}

TEST_F(ViewsWindowTest, EnterInTheAddressFieldLoadsWhatWasTyped) {
  RUN_IN_FRESH_PROCESS();
  CefRefPtr<client::RootWindow> root = OpenWithControls();
  const HWND hwnd = root->GetWindowHandle();
  CefRefPtr<CefTextfield> field = WindowOf(root)->GetViewForID(kUrlBarId)->AsTextfield();
  ASSERT_TRUE(field);
  EXPECT_EQ(field->GetText().ToString(), first_) << "the field shows the address";

  CefKeyEvent enter;
  enter.type = KEYEVENT_RAWKEYDOWN;
  enter.windows_key_code = VK_RETURN;
  field->RequestFocus();

  // An empty field takes the key and loads nothing.
  field->SetText("");
  EXPECT_TRUE(cef_sim::PressKey(hwnd, enter));
  ASSERT_TRUE(cef_sim::WaitForLoads());
  EXPECT_EQ(Committed(root), first_);

  field->SetText(second_);
  EXPECT_TRUE(cef_sim::PressKey(hwnd, enter));
  ASSERT_TRUE(cef_sim::WaitForLoads());
  EXPECT_EQ(Committed(root), second_);
  EXPECT_EQ(field->GetText().ToString(), second_);
  // Now there is a page to go back to.
  EXPECT_EQ(Buttons(root), (std::vector<bool>{true, false, true, false}));
}

TEST_F(ViewsWindowTest, FullScreenHidesTheToolBarAndLeavingItBringsItBack) {
  RUN_IN_FRESH_PROCESS();
  CefRefPtr<client::RootWindow> root = OpenWithControls();
  CefRefPtr<CefPanel> toolbar = ToolBar(root);
  ASSERT_TRUE(toolbar);
  EXPECT_TRUE(toolbar->IsVisible());

  // The page asks for full screen through the client handler.
  HandlerDelegate(root)->OnSetFullscreen(true);
  EXPECT_TRUE(WindowOf(root)->IsFullscreen());
  EXPECT_FALSE(toolbar->IsVisible());

  HandlerDelegate(root)->OnSetFullscreen(false);
  EXPECT_FALSE(WindowOf(root)->IsFullscreen());
  EXPECT_TRUE(toolbar->IsVisible());
}

// Outside single-window mode a window minimised from outside stays minimised, and the placement it
// leaves keeps its last bounds on the display.
TEST_F(ViewsWindowTest, OutsideSingleWindowModeAMinimisedWindowStaysMinimised) {
  RUN_IN_FRESH_PROCESS();
  CefRefPtr<client::RootWindow> root = OpenWithControls();
  const HWND hwnd = root->GetWindowHandle();
  const CefRect shown = RectOf(hwnd);
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  cef_sim::RunUntilIdle();
  EXPECT_TRUE(IsIconic(hwnd));

  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  ASSERT_TRUE(cef_sim::RunUntil([] { return cef_sim::ViewsWindowHandles().empty(); }));
  int show_state = client::kShowStateNormal;
  std::optional<CefRect> bounds;
  ASSERT_TRUE(client::LoadWindowRestorePrefs(show_state, bounds));
  EXPECT_EQ(show_state, client::kShowStateMinimized);
  EXPECT_EQ(bounds, shown);
}

// In single-window mode another program minimises the window over and over: it comes back each
// time, and the flood writes its first line, then counts, not a line each (the clock standing
// still here: the first line, and the total once the program's end ends the flood).
TEST_F(ViewsWindowTest, InSingleWindowModeAWindowMinimisedOverAndOverComesBackWithBoundedLines) {
  RUN_IN_FRESH_PROCESS();
  constexpr int kFlood = 1000;
  const std::string restoring =
      "ViewsWindow: minimised or maximised where it may not stay so; restoring";
  class SingleWindowShell : public client::ProgramShellDelegate {
   public:
    bool IsSingleWindowMode() override { return true; }
  } shell;
  CefRefPtr<client::RootWindow> root = OpenWithControls();
  orvel_test::ScopedShellDelegate single_window(&shell);
  const HWND hwnd = root->GetWindowHandle();
  client::ForeignMessageLog::FlushAll();
  cef_sim::ScopedLogCapture log;
  for (int i = 0; i < kFlood; ++i) {
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    cef_sim::RunUntilIdle();
    ASSERT_FALSE(IsIconic(hwnd)) << "minimised " << i + 1 << " time(s)";
  }
  EXPECT_EQ(log.Count(restoring), 1u);
  client::ForeignMessageLog::FlushAll();
  EXPECT_TRUE(log.Contains(restoring + ": the flood ended after " + std::to_string(kFlood) +
                           " message(s)"));
}

// The test runner's dialog window over a window with controls: a fixed-size
// 800 x 600 window owned by its parent, which it disables unless "use-window-modal-dialog" asks
// for an ordinary window that the engine treats as window-modal.
TEST_F(ViewsWindowTest, DialogWindowIsFixedSizeAndModalToItsParent) {
  RUN_IN_FRESH_PROCESS();
  for (const bool window_modal : {false, true}) {
    SCOPED_TRACE(window_modal ? "use-window-modal-dialog" : "browser-modal");
    StartRun();
    context_->command_line = CefCommandLine::CreateCommandLine();
    if (window_modal) context_->command_line->AppendSwitch("use-window-modal-dialog");
    CefRefPtr<client::RootWindow> parent = OpenWithControls();
    const HWND parent_hwnd = parent->GetWindowHandle();

    // The configuration the test runner's "Dialog Window" command makes (the stand-in's
    // CefBrowserView::GetForBrowser finds no view, so the command itself stops early here).
    client::RootWindowConfigPtr config(new client::RootWindowConfig());
    config->window_type = 1;
    config->parent_window = WindowOf(parent);
    context_->GetRootWindowManager()->CreateRootWindow(std::move(config));
    HWND dialog = nullptr;
    ASSERT_TRUE(cef_sim::RunUntil([&] {
      for (HWND hwnd : cef_sim::ViewsWindowHandles()) {
        if (hwnd != parent_hwnd) dialog = hwnd;
      }
      return dialog != nullptr;
    }));
    ASSERT_TRUE(cef_sim::WaitForLoads());

    const auto info = win_sim::GetWindowInfo(dialog);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->visible);
    EXPECT_EQ(info->style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX), 0u);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), parent_hwnd);
    EXPECT_EQ(RectOf(dialog).width, 800);
    EXPECT_EQ(RectOf(dialog).height, 600);
    CefRefPtr<CefWindow> dialog_window = cef_sim::ViewsWindowForHandle(dialog);
    EXPECT_EQ(dialog_window->GetChildViewCount(), 1u) << "a dialog has no controls";
    EXPECT_EQ(IsWindowEnabled(parent_hwnd) != 0, window_modal);

    SendMessageW(dialog, WM_CLOSE, 0, 0);
    ASSERT_TRUE(cef_sim::RunUntil([&] { return !IsWindow(dialog); }));
    EXPECT_TRUE(IsWindowEnabled(parent_hwnd));
    SendMessageW(parent_hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(cef_sim::RunUntil([&] { return cef_sim::ViewsWindowHandles().empty(); }));
  }
}

// The first rule that applies places the window: hidden with a source rectangle, its own bounds,
// then (normal windows only) the placement saved by an earlier window, else centred at 800 x 600.
TEST_F(ViewsWindowTest, FirstApplicablePlacementRulePlacesTheWindow) {
  RUN_IN_FRESH_PROCESS();
  const CefRect saved(40, 30, 700, 500);
  ASSERT_TRUE(client::SaveWindowRestorePrefs(client::kShowStateNormal, saved));
  const CefRect source(100, 100, 400, 50);
  const CefRect own(50, 60, 640, 480);
  const struct {
    const char* name;
    bool initially_hidden;
    CefRect source_bounds;
    CefRect bounds;
    int show_state;
    CefRect expected;
    bool maximized;
  } cases[] = {
      {"own bounds win over the saved placement", false, CefRect(), own, 0, own, false},
      {"own bounds keep their show state", false, CefRect(), own, client::kShowStateMaximized, own,
       true},
      {"a source rectangle counts only when hidden", false, source, CefRect(), 0, saved, false},
      {"the saved placement", false, CefRect(), CefRect(), 0, saved, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartRun();
    client::RootWindowConfigPtr config(new client::RootWindowConfig());
    config->with_controls = false;
    config->initially_hidden = c.initially_hidden;
    config->source_bounds = c.source_bounds;
    config->bounds = c.bounds;
    config->show_state = c.show_state;
    CefRefPtr<client::RootWindow> root = Open(std::move(config));
    const HWND hwnd = root->GetWindowHandle();
    EXPECT_EQ(IsZoomed(hwnd) != 0, c.maximized);
    if (c.maximized) ShowWindow(hwnd, SW_RESTORE);
    EXPECT_EQ(RectOf(hwnd), c.expected);
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(cef_sim::RunUntil([] { return cef_sim::ViewsWindowHandles().empty(); }));
    ASSERT_TRUE(client::SaveWindowRestorePrefs(client::kShowStateNormal, saved));
  }
}

// Hidden with a source rectangle: shown at the first auto-resize, centred under the rectangle;
// later auto-resizes change only the size.
TEST_F(ViewsWindowTest, HiddenWindowIsPlacedUnderItsSourceAtTheFirstAutoResizeOnly) {
  RUN_IN_FRESH_PROCESS();
  client::RootWindowConfigPtr config(new client::RootWindowConfig());
  config->with_controls = false;
  config->initially_hidden = true;
  config->source_bounds = CefRect(100, 100, 400, 50);
  CefRefPtr<client::RootWindow> root = Open(std::move(config));
  const HWND hwnd = root->GetWindowHandle();
  EXPECT_FALSE(IsWindowVisible(hwnd));

  HandlerDelegate(root)->OnAutoResize(CefSize(300, 200));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(RectOf(hwnd).x, 150);
  EXPECT_EQ(RectOf(hwnd).y, 150);

  SetWindowPos(hwnd, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  HandlerDelegate(root)->OnAutoResize(CefSize(200, 100));
  EXPECT_EQ(RectOf(hwnd).x, 10);
  EXPECT_EQ(RectOf(hwnd).y, 20);
}

// A close asked before the Views window exists (its making waits for the request context and the
// default images) is kept and carried out as soon as the window exists: the window and its browser
// go, and the manager hears of the root window's end. A forced close stays forced, whatever is
// asked after it.
TEST_F(ViewsWindowTest, ACloseAskedBeforeTheWindowExistsIsCarriedOutOnceItDoes) {
  RUN_IN_FRESH_PROCESS();
  const struct {
    const char* name;
    std::vector<bool> closes;  // asked while the window is being made, by their force flag
    bool forced;               // how the browser is asked to close once the window exists
  } cases[] = {
      {"unforced", {false}, false},
      {"forced, then unforced", {true, false}, true},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (run++ > 0) StartRun();
    const std::vector<int> browsers_before = cef_sim::OpenBrowserIds();
    EXPECT_TRUE(browsers_before.empty());
    bool gone = false;
    client::RootWindowConfigPtr config(new client::RootWindowConfig());
    config->url = first_;
    config->close_callback = base::BindOnce([](bool* gone) { *gone = true; }, &gone);
    CefRefPtr<client::RootWindow> root =
        context_->GetRootWindowManager()->CreateRootWindow(std::move(config));
    ASSERT_FALSE(root->GetWindowHandle()) << "the window is made later";
    for (const bool force : c.closes) root->Close(force);
    // The browser comes with the window, in the same task; the close follows in a task of its own.
    CefRefPtr<CefBrowser> browser = RunTasksUntilABrowserExists();
    ASSERT_TRUE(browser);
    ASSERT_TRUE(cef_sim::RunUntil([&] { return gone; })) << "the window stayed";
    EXPECT_TRUE(cef_sim::ViewsWindowHandles().empty());
    EXPECT_TRUE(cef_sim::OpenBrowserIds().empty());
    EXPECT_EQ(loop_->quit_count, run);
    // The kept close is the first the browser is asked (the window's own end asks again).
    const std::vector<bool> requests =
        static_cast<cef_sim::SimBrowser*>(browser.get())->close_requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), c.forced);
  }
}

// A notice the engine gave a Views window's client handler is still queued for the main loop's
// thread (busy meanwhile, as the multi-threaded loop's can be) when the window goes: here a
// pop-up's window, which its opener's end aborts before the pop-up's Views window exists. The
// handler forgets the window as the window goes, so the notice finds no window.
TEST_F(ViewsWindowTest, ANoticeStillQueuedForAViewsWindowThatHasGoneFindsNoWindow) {
  RUN_IN_FRESH_PROCESS();
  loop_.reset();
  auto* loop = new BusyMainLoop();
  loop_.reset(loop);
  CefRefPtr<client::RootWindow> opener =
      Open(client::RootWindowConfigPtr(new client::RootWindowConfig()));
  const int opener_id = opener->GetBrowser()->GetIdentifier();
  constexpr int kPopupId = 1;

  // The engine's OnBeforePopup asks for the pop-up's root window and its client.
  client::RootWindowManager& manager = *context_->GetRootWindowManager();
  CefWindowInfo window_info;
  CefRefPtr<CefClient> client;
  CefBrowserSettings settings;
  CefRefPtr<client::RootWindow> popup =
      manager.CreateRootWindowAsPopup(true, true, false, false, opener_id, kPopupId, false,
                                      CefPopupFeatures(), window_info, client, settings);
  ASSERT_TRUE(popup && popup->IsViewsHosted());
  CefRefPtr<client::WindowedClientHandler> handler =
      client::WindowedClientHandler::GetForClient(client);
  ASSERT_TRUE(handler);
  EXPECT_EQ(handler->delegate(), HandlerDelegate(popup));
  cef_sim::RunUntilIdle();
  popup = nullptr;

  loop->Hold();
  manager.AbortOrClosePopup(opener_id, kPopupId);  // the opener's end
  handler->OnTitleChange(nullptr, "A title");      // the engine, on the UI thread
  loop->Release();
  cef_sim::RunUntilIdle();
  EXPECT_EQ(handler->delegate(), nullptr) << "the handler still points at the gone window";
  EXPECT_EQ(manager.GetRootWindows(), std::vector<CefRefPtr<client::RootWindow>>{opener});
}

// Another program of the same user keeps the UI thread's queue full (this thread runs only the
// engine's tasks meanwhile), so that the engine's WM_CLOSE to the window, once the page has agreed,
// is refused: the window closes all the same (it closes itself as its browser is closing), during
// the flood, and the manager hears of its end.
TEST_F(ViewsWindowTest, ACloseCompletesWhileAnotherProgramFillsTheQueue) {
  RUN_IN_FRESH_PROCESS();
  CefRefPtr<client::RootWindow> root =
      Open(client::RootWindowConfigPtr(new client::RootWindowConfig()));
  const HWND hwnd = root->GetWindowHandle();
  win_sim::SetPostQuota(32);
  orvel_test::MessageFlood flood(GetCurrentThreadId());
  ASSERT_TRUE(flood.WaitUntilFull());
  root->Close(false);
  EXPECT_TRUE(orvel_test::RunTasksUntil([&] {
    return !IsWindow(hwnd) && cef_sim::OpenBrowserIds().empty() && loop_->quit_count > 0;
  }));
  EXPECT_TRUE(flood.running());
  flood.Stop();
  EXPECT_EQ(loop_->quit_count, 1);
}

// The Views window and the browser end in either order (on the stand-in the one ends the other
// within the same turn, so each test starts the end from one side); the manager hears of the root
// window's end once (its loop quits once) and the close callback runs once, after both.
class ViewsWindowEndTest : public ViewsWindowTest {
 protected:
  void EndFrom(bool browser_side) {
    struct Seen {
      int runs = 0;
      bool browser_gone = false;
      bool window_gone = false;
    } seen;
    client::RootWindowConfigPtr config(new client::RootWindowConfig());
    client::RootWindow* raw = nullptr;
    config->close_callback = base::BindOnce(
        [](Seen* seen, client::RootWindow** root) {
          ++seen->runs;
          seen->browser_gone = !(*root)->GetBrowser();
          seen->window_gone = !(*root)->GetWindowHandle();
        },
        &seen, &raw);
    CefRefPtr<client::RootWindow> root = Open(std::move(config));
    raw = root.get();
    const HWND hwnd = root->GetWindowHandle();
    CefRefPtr<CefBrowser> browser = root->GetBrowser();

    if (browser_side) {
      browser->GetHost()->CloseBrowser(true);
    } else {
      DestroyWindow(hwnd);
    }
    ASSERT_TRUE(cef_sim::RunUntil([&] { return seen.runs > 0; }));
    cef_sim::RunUntilIdle();
    EXPECT_EQ(seen.runs, 1);
    EXPECT_TRUE(seen.browser_gone) << "the callback ran before the browser ended";
    EXPECT_TRUE(seen.window_gone) << "the callback ran before the window ended";
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(loop_->quit_count, 1);
    EXPECT_FALSE(context_->GetRootWindowManager()->GetWindowForBrowser(browser->GetIdentifier()));
  }
};

TEST_F(ViewsWindowEndTest, FromTheBrowser) {
  RUN_IN_FRESH_PROCESS();
  EndFrom(true);
}

TEST_F(ViewsWindowEndTest, FromTheWindow) {
  RUN_IN_FRESH_PROCESS();
  EndFrom(false);
}

}  // namespace
