// A root window's placement kept for the next window of the run: saved when a window closes,
// used by a later window without bounds of its own, forced by "initial-show-state", clamped into
// the work area, and read back only when well formed. The engine starts once per process, so
// each test runs alone in a fresh one.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_preference.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "shell/browser_process_app.h"
#include "shell/image_cache.h"
#include "shell/root_window_win.h"
#include "shell/window_restore_prefs.h"
#include "startup/program_shell_delegate.h"
#include "tests/shell/root_window_fakes.h"
#include "tests/support/fresh_process.h"
#include "tests/support/win_sim_fixture.h"

namespace {

using client::RootWindowConfig;
using client::RootWindowConfigPtr;
using client::RootWindowWin;

// RootWindowWin::Init needs a delegate. Every override here does nothing or returns null, so the
// tests observe only window placement.
class NullDelegate : public client::RootWindowDelegate {
 public:
  void GetRequestContext(client::RequestContextCallback) override {}
  CefRefPtr<CefRequestContext> GetRequestContext() override { return nullptr; }
  CefRefPtr<client::ImageCache> GetImageCache() override { return nullptr; }
  void OnTest(client::RootWindow*, int) override {}
  void OnExit(client::RootWindow*) override {}
  void OnRootWindowDestroyed(client::RootWindow*) override {}
  void OnRootWindowActivated(client::RootWindow*) override {}
};

class WindowRestoreTest : public WinSimTest {
 protected:
  // String resources 101 and 103 are seeded before any window opens.
  void SetUp() override {
    WinSimTest::SetUp();
    win_sim::AddStringResource(GetModuleHandleW(L"OrvelCorvane.dll"), 101, L"ORVELCORVANE");
    win_sim::AddStringResource(GetModuleHandleW(L"OrvelCorvane.dll"), 103, L"orvelcorvane");
  }
  void TearDown() override {
    // Only the fresh child process ever starts the engine. Windows are force-closed before the
    // fake context and loop go away, and CefShutdown runs only if CefInitialize succeeded, since a
    // failed ASSERT in Start leaves the engine down.
    if (orvel_test::InFreshProcessChild()) {
      for (auto& window : open_) {
        window->Close(true);
      }
      open_.clear();
      context_.reset();
      loop_.reset();
      if (cef_sim::EngineInitialized()) CefShutdown();
    }
    WinSimTest::TearDown();
  }

  // Starts the engine with the product's browser application (it registers the preference), or
  // with no application at all.
  void Start(std::vector<std::string> args, bool with_app = true) {
    args_ = std::move(args);
    // argv_ points into the strings held by args_, so args_ gets its "app" program name first and
    // must not change after the pointers are taken, or a reallocation would leave them dangling.
    args_.insert(args_.begin(), "app");
    for (std::string& arg : args_) argv_.push_back(arg.data());
    client::InstallProgramShellDelegate();
    ASSERT_TRUE(CefInitialize(CefMainArgs(static_cast<int>(argv_.size()), argv_.data()),
                              CefSettings(), with_app ? new client::BrowserProcessApp() : nullptr,
                              nullptr));
    // The fake loop and context exist only once the engine is up, and TearDown drops them in
    // reverse order.
    loop_ = std::make_unique<orvel_test::FakeMainMessageLoop>();
    context_ = std::make_unique<orvel_test::FakeMainContext>();
  }

  // An empty CefRect means no configured bounds, which is what lets the saved placement apply.
  // RunUntilIdle runs the engine tasks that Init posted before the handle is read.
  HWND Open(CefRect bounds = CefRect()) {
    CefRefPtr<RootWindowWin> window(new RootWindowWin(true));
    RootWindowConfigPtr config(new RootWindowConfig(CefCommandLine::CreateCommandLine()));
    config->bounds = bounds;
    window->Init(&delegate_, std::move(config), CefBrowserSettings());
    cef_sim::RunUntilIdle();
    open_.push_back(window);  // the manager's reference
    return window->GetWindowHandle();
  }

  // The program closes the window, asking its page first.
  void CloseAskingThePage(HWND hwnd) {
    for (const CefRefPtr<RootWindowWin>& window : open_) {
      if (window->GetWindowHandle() == hwnd) window->Close(false);
    }
    MSG msg;
    while (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    cef_sim::RunUntilIdle();
    ASSERT_FALSE(IsWindow(hwnd));
  }

  // rcNormalPosition is the restored rectangle even for a maximized or minimized window, so every
  // case compares the same rectangle. For example, left 100, right 900 gives a width of 800.
  static CefRect RectOf(HWND hwnd) {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    GetWindowPlacement(hwnd, &placement);
    const RECT& r = placement.rcNormalPosition;
    return CefRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }

  static CefRefPtr<CefValue> Saved() {
    return CefPreferenceManager::GetGlobalPreferenceManager()->GetPreference(
        client::kWindowRestorePreference);
  }

  // This writes {"state", optional "bounds"} straight into the global preference, bypassing any
  // window. A null bounds leaves the key out, and a rejected write fails the test with the
  // engine's error text.
  static void Store(const std::string& state, CefRefPtr<CefDictionaryValue> bounds) {
    CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
    dict->SetString("state", state);
    if (bounds) dict->SetDictionary("bounds", bounds);
    CefRefPtr<CefValue> value = CefValue::Create();
    value->SetDictionary(dict);
    CefString error;
    ASSERT_TRUE(CefPreferenceManager::GetGlobalPreferenceManager()->SetPreference(
        client::kWindowRestorePreference, value, error))
        << error.ToString();
  }

  NullDelegate delegate_;
  std::vector<std::string> args_;
  std::vector<char*> argv_;
  std::unique_ptr<orvel_test::FakeMainMessageLoop> loop_;
  std::unique_ptr<orvel_test::FakeMainContext> context_;
  std::vector<CefRefPtr<RootWindowWin>> open_;
};

TEST_F(WindowRestoreTest, APlacementSavedByOneWindowIsUsedByTheNext) {
  RUN_IN_FRESH_PROCESS();
  Start({});
  const CefRect placed(100, 80, 800, 600);
  const struct {
    int show;       // how the user leaves the first window
    DWORD state_style;  // what the next one is created with
    int show_command;
    const char* saved_state;
  } cases[] = {
      {SW_SHOWNORMAL, 0, SW_SHOWNORMAL, "normal"},
      {SW_MAXIMIZE, WS_MAXIMIZE, SW_SHOWMAXIMIZED, "maximized"},
      {SW_MINIMIZE, WS_MINIMIZE, SW_SHOWMINIMIZED, "minimized"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved_state);
    HWND first = Open();
    SetWindowPos(first, nullptr, placed.x, placed.y, placed.width, placed.height, SWP_NOZORDER);
    ShowWindow(first, c.show);
    CloseAskingThePage(first);

    // Each close overwrites the preference, so what is read here is always the first window's.
    CefRefPtr<CefDictionaryValue> saved = Saved()->GetDictionary();
    EXPECT_EQ(saved->GetString("state").ToString(), c.saved_state);
    CefRefPtr<CefDictionaryValue> bounds = saved->GetDictionary("bounds");
    ASSERT_TRUE(bounds);
    EXPECT_EQ(CefRect(bounds->GetInt("x"), bounds->GetInt("y"), bounds->GetInt("w"), bounds->GetInt("h")),
              placed);

    HWND next = Open();
    const auto info = win_sim::GetWindowInfo(next);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->style & (WS_MAXIMIZE | WS_MINIMIZE), c.state_style);
    EXPECT_EQ(info->show_command, c.show_command);
    EXPECT_EQ(RectOf(next), placed);
    // Restoring and resizing before closing saves a plain normal placement, so the next case's
    // first window starts from a known state.
    ShowWindow(next, SW_RESTORE);
    SetWindowPos(next, nullptr, 0, 0, 640, 480, SWP_NOZORDER);
    CloseAskingThePage(next);
  }
}

TEST_F(WindowRestoreTest, ConfiguredBoundsWinOverTheSavedPlacement) {
  RUN_IN_FRESH_PROCESS();
  Start({});
  // A window with configured bounds ignores the saved placement entirely, both its rectangle and
  // its maximized state.
  Store("maximized", nullptr);
  HWND window = Open(CefRect(10, 20, 300, 200));
  EXPECT_EQ(RectOf(window), CefRect(10, 20, 300, 200));
  EXPECT_FALSE(IsZoomed(window));
}

TEST_F(WindowRestoreTest, TheShowStateSwitchForcesTheStateAndIgnoresSavedBounds) {
  RUN_IN_FRESH_PROCESS();
  Start({"--initial-show-state=MAXIMIZED"});
  HWND first = Open();
  EXPECT_TRUE(IsZoomed(first));
  ShowWindow(first, SW_RESTORE);
  SetWindowPos(first, nullptr, 100, 80, 800, 600, SWP_NOZORDER);
  CloseAskingThePage(first);
  // The switch affects only how windows open, not what is saved: the restored first window is
  // still stored as "normal".
  EXPECT_EQ(Saved()->GetDictionary()->GetString("state").ToString(), "normal");

  HWND next = Open();
  EXPECT_TRUE(IsZoomed(next));
  EXPECT_EQ(win_sim::GetWindowInfo(next)->show_command, SW_SHOWMAXIMIZED);
  // The forced state discards the saved rectangle, so the normal rectangle falls back to the
  // primary work area.
  EXPECT_EQ(RectOf(next), CefRect(0, 0, 1920, 1040));  // the primary work area, not the saved rect
}

TEST_F(WindowRestoreTest, AShowStateSwitchThatNamesNoStateLeavesTheSavedPlacement) {
  RUN_IN_FRESH_PROCESS();
  // "max" is not a state name the reader accepts, so the switch is ignored and the saved placement
  // is used.
  Start({"--initial-show-state=max"});
  HWND first = Open();
  SetWindowPos(first, nullptr, 100, 80, 800, 600, SWP_NOZORDER);
  CloseAskingThePage(first);
  HWND next = Open();
  EXPECT_FALSE(IsZoomed(next));
  EXPECT_EQ(RectOf(next), CefRect(100, 80, 800, 600));
}

// The keys x, y, w and h match the ones the save writes.
CefRefPtr<CefDictionaryValue> Bounds(int x, int y, int w, int h) {
  CefRefPtr<CefDictionaryValue> bounds = CefDictionaryValue::Create();
  bounds->SetInt("x", x);
  bounds->SetInt("y", y);
  bounds->SetInt("w", w);
  bounds->SetInt("h", h);
  return bounds;
}

TEST_F(WindowRestoreTest, SavedBoundsAreKeptOnTheWorkArea) {
  RUN_IN_FRESH_PROCESS();
  Start({});
  // The primary work area is 0,0 1920x1040.
  const struct {
    CefRect saved;
    CefRect loaded;
  } cases[] = {
      {{100, 80, 800, 600}, {100, 80, 800, 600}},
      {{0, 0, 4000, 3000}, {0, 0, 1920, 1040}},        // larger: shrunk
      {{1500, 700, 800, 600}, {1120, 440, 800, 600}},  // over the right and bottom edges
      {{-50, -20, 800, 600}, {0, 0, 800, 600}},        // left of and above the work area
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.saved.x << "," << c.saved.y);
    Store("normal", Bounds(c.saved.x, c.saved.y, c.saved.width, c.saved.height));
    int state = -1;
    std::optional<CefRect> bounds;
    ASSERT_TRUE(client::LoadWindowRestorePrefs(state, bounds));
    EXPECT_EQ(state, client::kShowStateNormal);
    ASSERT_TRUE(bounds);
    EXPECT_EQ(*bounds, c.loaded);
  }
}

// State names match regardless of case. Fullscreen loads with no bounds, and a fractional width
// drops only the bounds. On failure the outputs keep their -1 and empty starting values.
TEST_F(WindowRestoreTest, OnlyAWellFormedPlacementIsReadBack) {
  RUN_IN_FRESH_PROCESS();
  Start({});
  CefRefPtr<CefDictionaryValue> fractional = Bounds(1, 2, 300, 200);
  fractional->SetDouble("w", 300.5);
  const struct {
    const char* state;
    CefRefPtr<CefDictionaryValue> bounds;
    bool loads;
    int loaded_state;
    bool has_bounds;
  } cases[] = {
      {"Maximized", Bounds(1, 2, 300, 200), true, client::kShowStateMaximized, true},
      {"fullscreen", nullptr, true, client::kShowStateFullscreen, false},
      {"minimized", fractional, true, client::kShowStateMinimized, false},  // bounds ignored
      {"max", Bounds(1, 2, 300, 200), false, -1, false},
      {"", nullptr, false, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    Store(c.state, c.bounds);
    int state = -1;
    std::optional<CefRect> bounds;
    EXPECT_EQ(client::LoadWindowRestorePrefs(state, bounds), c.loads);
    EXPECT_EQ(state, c.loaded_state);
    EXPECT_EQ(bounds.has_value(), c.has_bounds);
  }

  // A state outside the table is saved without a name, and is then not accepted.
  EXPECT_TRUE(client::SaveWindowRestorePrefs(7, CefRect(1, 2, 300, 200)));
  EXPECT_EQ(Saved()->GetDictionary()->GetString("state").ToString(), "");
  int state = -1;
  std::optional<CefRect> bounds;
  EXPECT_FALSE(client::LoadWindowRestorePrefs(state, bounds));
  EXPECT_FALSE(bounds);
}

TEST_F(WindowRestoreTest, WithoutTheRegistrationTheEngineKeepsNoPlacement) {
  RUN_IN_FRESH_PROCESS();
  Start({}, /*with_app=*/false);
  // Without BrowserProcessApp the preference is never registered, so saving fails and the next
  // window opens at the work area.
  EXPECT_FALSE(client::SaveWindowRestorePrefs(client::kShowStateNormal, CefRect(1, 2, 300, 200)));
  HWND first = Open();
  SetWindowPos(first, nullptr, 100, 80, 800, 600, SWP_NOZORDER);
  CloseAskingThePage(first);
  EXPECT_EQ(RectOf(Open()), CefRect(0, 0, 1920, 1040));
}

}  // namespace
