#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/test_runner.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/sim/process_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "shell/main_context_impl.h"
#include "shell/root_window_manager.h"
#include "startup/program_shell_delegate.h"
#include "tests/shell/root_window_fakes.h"
#include "tests/support/win_sim_fixture.h"

#include "tests/support/fresh_process.h"

namespace {

// RunMain always appends these two to the application's command line.
constexpr char kProgram[] = "OrvelCorvane.exe --use-alloy-style --use-native";

CefRefPtr<CefCommandLine> CommandLine(const std::string& switches) {
  auto command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromString(std::string(kProgram) + " " + switches);
  return command_line;
}

class MainContextTest : public WinSimTest {};

TEST_F(MainContextTest, ProductDefaults) {
  cef_sim::ScopedLogCapture capture;
  client::MainContextImpl context(CommandLine(""), true);
  EXPECT_EQ(client::MainContext::Get(), &context);
  EXPECT_FALSE(context.UseViewsGlobal());
  EXPECT_TRUE(context.UseAlloyStyleGlobal());
  EXPECT_FALSE(context.TouchEventsEnabled());
  EXPECT_FALSE(context.UseDefaultPopup());
  EXPECT_EQ(context.GetBackgroundColor(), 0xFFFFFFFFu);
  EXPECT_EQ(context.GetRootWindowManager(), nullptr);

  CefSettings settings;
  context.PopulateSettings(&settings);
  EXPECT_EQ(settings.background_color, 0xFFFFFFFFu);
  EXPECT_EQ(settings.windowless_rendering_enabled, 0);
  EXPECT_EQ(settings.multi_threaded_message_loop, 0);
  EXPECT_EQ(settings.external_message_pump, 0);
  EXPECT_TRUE(settings.cache_path.empty());
  EXPECT_TRUE(settings.accept_language_list.empty());
  EXPECT_TRUE(settings.chrome_policy_id.empty());

  CefBrowserSettings browser_settings;
  context.PopulateBrowserSettings(&browser_settings);
  EXPECT_EQ(browser_settings.windowless_frame_rate, 30);
  EXPECT_EQ(browser_settings.background_color, 0xFFFFFFFFu);
  EXPECT_EQ(browser_settings.chrome_status_bubble, STATE_DEFAULT);

  EXPECT_TRUE(capture.Contains(
      "Using Alloy style; Native-hosted window; Windowed rendering (not a warning)",
      cef_logging::LOGGING_WARNING));
  EXPECT_EQ(capture.records().size(), 1u);
}

TEST_F(MainContextTest, RunModesTable) {
  const struct {
    const char* switches;
    bool views;
    bool alloy;
    bool windowless;
    uint32_t background;
    uint32_t browser_background;  // what the engine gets; 0 keeps its default
    int frame_rate;
    const char* log_line;
  } cases[] = {
      {"--off-screen-rendering-enabled --use-views", false, true, true, 0xFFFFFFFF, 0xFFFFFFFF, 30,
       "Windowless rendering is not supported by the Views framework."},
      {"--off-screen-rendering-enabled --shared-texture-enabled", false, true, true, 0xFFFFFFFF,
       0xFFFFFFFF, 60, "Windowless rendering"},
      {"--off-screen-rendering-enabled --off-screen-frame-rate=45", false, true, true, 0xFFFFFFFF,
       0xFFFFFFFF, 45, "Windowless rendering"},
      {"--off-screen-rendering-enabled --off-screen-frame-rate=fast", false, true, true, 0xFFFFFFFF,
       0xFFFFFFFF, 30, "Windowless rendering"},
      {"--off-screen-rendering-enabled --transparent-painting-enabled", false, true, true,
       0xFFFFFFFF, 0, 30, "Windowless rendering"},
      {"--off-screen-frame-rate=45 --shared-texture-enabled", false, true, false, 0xFFFFFFFF,
       0xFFFFFFFF, 30, "Windowed rendering"},
      {"--background-color=RED", false, true, false, 0xFFFF0000, 0xFFFF0000, 30, "Native-hosted"},
      {"--background-color=Black", false, true, false, 0xFF000000, 0xFF000000, 30, "Native-hosted"},
      {"--background-color=purple", false, true, false, 0xFFFFFFFF, 0xFFFFFFFF, 30,
       "Native-hosted"},
      {"--use-views --background-color=purple", true, true, false, 0, 0, 30, "Views-hosted"},
  };
  for (const auto& c : cases) {
    cef_sim::ScopedLogCapture capture;
    client::MainContextImpl context(CommandLine(c.switches), true);
    EXPECT_EQ(context.UseViewsGlobal(), c.views) << c.switches;
    EXPECT_EQ(context.UseAlloyStyleGlobal(), c.alloy) << c.switches;
    EXPECT_EQ(context.GetBackgroundColor(), c.background) << c.switches;
    CefSettings settings;
    context.PopulateSettings(&settings);
    EXPECT_EQ(settings.windowless_rendering_enabled, c.windowless ? 1 : 0) << c.switches;
    EXPECT_EQ(settings.background_color, c.browser_background) << c.switches;
    CefBrowserSettings browser_settings;
    context.PopulateBrowserSettings(&browser_settings);
    EXPECT_EQ(browser_settings.windowless_frame_rate, c.frame_rate) << c.switches;
    EXPECT_EQ(browser_settings.background_color, c.browser_background) << c.switches;
    client::OsrRendererSettings osr;
    context.PopulateOsrSettings(&osr);
    EXPECT_EQ(osr.begin_frame_rate, c.frame_rate) << c.switches;
    EXPECT_EQ(osr.background_color, c.browser_background) << c.switches;
    EXPECT_TRUE(capture.Contains(c.log_line)) << c.switches;
  }
}

TEST_F(MainContextTest, StyleAndHostingAreForcedWhereTheyMust) {
  {
    cef_sim::ScopedLogCapture capture;
    auto command_line = CefCommandLine::CreateCommandLine();
    command_line->InitFromString("OrvelCorvane.exe --off-screen-rendering-enabled");
    client::MainContextImpl context(command_line, true);
    EXPECT_TRUE(context.UseAlloyStyleGlobal());
    EXPECT_FALSE(context.UseViewsGlobal());
    EXPECT_TRUE(capture.Contains("Windowless rendering requires Alloy style.",
                                 cef_logging::LOGGING_WARNING));
  }
  {
    cef_sim::ScopedLogCapture capture;
    auto command_line = CefCommandLine::CreateCommandLine();
    command_line->InitFromString("OrvelCorvane.exe");
    client::MainContextImpl context(command_line, true);
    EXPECT_TRUE(context.UseViewsGlobal());
    EXPECT_FALSE(context.UseAlloyStyleGlobal());
    EXPECT_EQ(context.GetBackgroundColor(), 0u);  // Views hosting keeps the default colour
    EXPECT_TRUE(capture.Contains("Chrome runtime defaults to the Views framework.",
                                 cef_logging::LOGGING_WARNING));
    EXPECT_TRUE(capture.Contains("Using Chrome style; Views-hosted window; Windowed rendering"));
  }
}

TEST_F(MainContextTest, SwitchesIntoSettings) {
  {
    client::MainContextImpl context(
        CommandLine("--cache-path=C:\\cache --lang=de-CH --enable-chrome-policy "
                    "--use-views-default-popup --external-message-pump --hide-chrome-bubbles "
                    "--ax-viewport-collapse --touch-events=enabled --show-update-rect "
                    "--fake-screen-bounds"),
        true);
    CefSettings settings;
    context.PopulateSettings(&settings);
    EXPECT_EQ(settings.cache_path.ToString(), "C:\\cache");
    EXPECT_EQ(settings.accept_language_list.ToString(), "de-CH");
    EXPECT_EQ(settings.chrome_policy_id.ToString(), "SOFTWARE\\Policies\\Google\\Chrome");
    EXPECT_EQ(settings.use_views_default_popup, 1);
    EXPECT_EQ(settings.external_message_pump, 1);
    CefBrowserSettings browser_settings;
    context.PopulateBrowserSettings(&browser_settings);
    EXPECT_EQ(browser_settings.chrome_status_bubble, STATE_DISABLED);
    EXPECT_EQ(browser_settings.chrome_zoom_bubble, STATE_DISABLED);
    EXPECT_EQ(browser_settings.ax_viewport_collapse, 1);
    EXPECT_TRUE(context.TouchEventsEnabled());
    EXPECT_TRUE(context.UseDefaultPopup());
    client::OsrRendererSettings osr;
    context.PopulateOsrSettings(&osr);
    EXPECT_TRUE(osr.show_update_rect);
    EXPECT_FALSE(osr.real_screen_bounds);
  }

  client::MainContextImpl other(CommandLine("--touch-events=on --use-default-popup "
                                            "--off-screen-rendering-enabled"),
                                true);
  EXPECT_FALSE(other.TouchEventsEnabled());
  EXPECT_FALSE(other.UseDefaultPopup());  // never in windowless mode
}

TEST_F(MainContextTest, Paths) {
  win_sim::SetCurrentDirectory(L"C:\\Prüfungen\\Raum 3");
  win_sim::SetDocumentsPath(L"C:\\Users\\Zoë\\Documents");
  client::MainContextImpl context(CommandLine(""), true);
  EXPECT_EQ(context.GetAppWorkingDirectory(), "C:\\Prüfungen\\Raum 3\\");
  EXPECT_EQ(context.GetConsoleLogPath(), "C:\\Prüfungen\\Raum 3\\console.log");
  EXPECT_EQ(context.GetDownloadPath("résumé.pdf"), "C:\\Users\\Zoë\\Documents\\résumé.pdf");
  EXPECT_TRUE(std::filesystem::is_directory(win_sim::HostPath(L"C:\\Users\\Zoë\\Documents")));

  win_sim::SetCurrentDirectoryFailure(ERROR_ACCESS_DENIED);
  win_sim::SetKnownFolderFailure(E_FAIL);
  EXPECT_EQ(context.GetAppWorkingDirectory(), "");
  EXPECT_EQ(context.GetDownloadPath("a.pdf"), "");
}

TEST_F(MainContextTest, MainUrl) {
  client::MainContextImpl context(CommandLine("--url=https://exam.example/start"), true);
  EXPECT_EQ(context.GetMainURL(nullptr), "https://exam.example/start");
  EXPECT_EQ(context.GetMainURL(CommandLine("--url=https://other.example/")),
            "https://other.example/");
  const std::string built_in = context.GetMainURL(CommandLine(""));
  EXPECT_EQ(built_in.rfind("https://", 0), 0u) << built_in;
}

TEST_F(MainContextTest, AFramelessViewsWindowOpensTheDraggableTestPage) {
  client::InstallProgramShellDelegate();  // the test pages are the client's
  {
    client::MainContextImpl views(CommandLine("--use-views"), true);
    EXPECT_EQ(views.GetMainURL(CommandLine("--hide-frame")), client::MakeTestUrl("draggable"));
    EXPECT_EQ(views.GetMainURL(CommandLine("--hide-frame --url=https://exam.example/")),
              "https://exam.example/");
  }
  client::MainContextImpl native(CommandLine("--use-native"), true);
  EXPECT_NE(native.GetMainURL(CommandLine("--hide-frame")), client::MakeTestUrl("draggable"));
}

TEST_F(MainContextTest, InitializeAndShutdown) {
  RUN_IN_FRESH_PROCESS();  // the engine starts once per process
  client::MainContextImpl context(CommandLine(""), true);
  CefSettings settings;
  context.PopulateSettings(&settings);

  cef_sim::InjectInitializeRefusal(7);
  EXPECT_FALSE(context.Initialize(CefMainArgs(), settings, nullptr, nullptr));
  EXPECT_EQ(context.GetRootWindowManager(), nullptr);
  EXPECT_EQ(CefGetExitCode(), 7);

  ASSERT_TRUE(context.Initialize(CefMainArgs(), settings, nullptr, nullptr));
  EXPECT_NE(context.GetRootWindowManager(), nullptr);
  EXPECT_TRUE(cef_sim::EngineInitialized());
  context.Shutdown();
  EXPECT_EQ(context.GetRootWindowManager(), nullptr);
  EXPECT_FALSE(cef_sim::EngineInitialized());
  EXPECT_TRUE(context.shutdown());
}

TEST_F(MainContextTest, RegistrationEndsWithTheContext) {
  {
    client::MainContextImpl context(CommandLine(""), true);
    EXPECT_EQ(client::MainContext::Get(), &context);
    EXPECT_EQ(context.GetCommandLine()->GetSwitchValue("use-native").ToString(), "");
    EXPECT_TRUE(context.GetCommandLine()->HasSwitch("use-native"));
  }
  EXPECT_EQ(client::MainContext::Get(), nullptr);
}

// --- The windows left open when the main loop ended ---

// How a root window of these tests answers a close.
enum class Answer {
  kGoesWhenForced,  // its page never answers; a forced close ends it at once
  kNeverGoes,
  kCloseThrows,
};

class LeftOpenWindow : public orvel_test::FakeRootWindow {
 public:
  explicit LeftOpenWindow(Answer answer) : answer_(answer) { destroy_on_close = false; }
  void Close(bool force) override {
    FakeRootWindow::Close(force);
    if (answer_ == Answer::kCloseThrows) throw std::runtime_error("the window failed to close");
    if (force && answer_ == Answer::kGoesWhenForced) ReportDestroyed();
  }

 private:
  const Answer answer_;
};

Answer g_next_answer = Answer::kGoesWhenForced;

CefRefPtr<client::RootWindow> MakeLeftOpenWindow(bool /*use_views*/, bool /*use_alloy_style*/) {
  return new LeftOpenWindow(g_next_answer);
}

// The main loop as the wait runs it again, on the engine's UI thread: each run first does what
// the test gives it, then runs the engine's tasks until it is told to quit.
class WaitLoop : public orvel_test::FakeMainMessageLoop {
 public:
  int Run() override {
    const int quits = quit_count;
    ++runs;
    if (on_run) on_run(runs);
    EXPECT_TRUE(cef_sim::RunUntil([&] { return quit_count > quits; })) << "the loop never quit";
    return 0;
  }

  std::function<void(int run)> on_run;
  int runs = 0;
};

// The main context's wait for the windows left open (MainContextImpl::CloseWindowsLeftOpen) with
// stand-in root windows, on the engine's virtual clock; each test in a process of its own.
class WindowsLeftOpenTest : public MainContextTest {
 protected:
  void SetUp() override {
    MainContextTest::SetUp();
    if (!orvel_test::InFreshProcessChild()) return;
    client::SetRootWindowFactoryForTesting(&MakeLeftOpenWindow);
    CefSettings settings;
    context_.PopulateSettings(&settings);
    ASSERT_TRUE(context_.Initialize(CefMainArgs(), settings, nullptr, nullptr));
  }
  void TearDown() override {
    if (orvel_test::InFreshProcessChild()) client::SetRootWindowFactoryForTesting(nullptr);
    MainContextTest::TearDown();
  }

  client::RootWindowManager& manager() { return *context_.GetRootWindowManager(); }
  CefRefPtr<LeftOpenWindow> Open(Answer answer) {
    g_next_answer = answer;
    CefRefPtr<client::RootWindow> window =
        manager().CreateRootWindow(client::RootWindowConfigPtr(new client::RootWindowConfig()));
    return static_cast<LeftOpenWindow*>(window.get());
  }

  cef_sim::ScopedLogCapture log_;
  WaitLoop loop_;
  client::MainContextImpl context_{CommandLine(""), true};
};

// What never goes once the main loop has ended.
struct NeverGoes {
  const char* name;
  int windows;   // root windows whose page never answers
  int browsers;  // browsers without a root window that never close
};
void PrintTo(const NeverGoes& c, std::ostream* os) { *os << c.name; }

class NeverGoesTest : public WindowsLeftOpenTest, public testing::WithParamInterface<NeverGoes> {};

// What never goes holds the program until the engine's clock has moved on by the limit, then an
// ERROR ends the wait. Neither it nor its manager, which may still be called (a window's
// procedure, the handlers of a browser and their delegates), is freed at the engine's shut-down:
// they stay, and a WARNING says so.
TEST_P(NeverGoesTest, IsGivenUpAtTheLimitAndKeptWithItsManagerPastTheShutDown) {
  RUN_IN_FRESH_PROCESS();
  const NeverGoes& c = GetParam();
  std::vector<CefRefPtr<LeftOpenWindow>> windows;
  for (int i = 0; i < c.windows; ++i) windows.push_back(Open(Answer::kNeverGoes));
  for (int i = 0; i < c.browsers; ++i) manager().AddUnownedBrowser(10 + i, 0);
  loop_.on_run = [this](int) {
    ASSERT_TRUE(cef_sim::AdvanceClock(client::MainContextImpl::kWindowsLeftOpenLimitMs - 1));
    EXPECT_EQ(loop_.quit_count, 0) << "given up before the limit";
    EXPECT_FALSE(log_.Contains("Windows still open"));
    ASSERT_TRUE(cef_sim::AdvanceClock(1));
  };
  context_.CloseWindowsLeftOpen(loop_);
  EXPECT_EQ(loop_.runs, 1);
  for (const CefRefPtr<LeftOpenWindow>& window : windows)
    EXPECT_EQ(window->closes, std::vector<bool>{true});
  EXPECT_TRUE(log_.Contains("Windows still open 10000 ms after the main loop ended",
                            cef_logging::LOGGING_ERROR));

  windows.clear();
  client::RootWindowManager* const kept = &manager();
  context_.Shutdown();
  EXPECT_FALSE(cef_sim::EngineInitialized());
  EXPECT_EQ(orvel_test::FakeRootWindow::live_count, c.windows) << "a window was freed";
  EXPECT_TRUE(log_.Contains("Keeping " + std::to_string(c.windows) + " root window(s) and " +
                                std::to_string(c.browsers) + " other browser(s) that never went",
                            cef_logging::LOGGING_WARNING));
  // The manager still holds them (freed, it would be a use after free here).
  EXPECT_EQ(kept->GetRootWindows().size(), static_cast<size_t>(c.windows));
  EXPECT_EQ(kept->unowned_browser_count(), c.browsers);
}

INSTANTIATE_TEST_SUITE_P(
    WhatNeverGoes, NeverGoesTest,
    testing::Values(NeverGoes{"ARootWindow", 1, 0}, NeverGoes{"ABrowserWithoutARootWindow", 0, 1}),
    [](const testing::TestParamInfo<NeverGoes>& info) { return std::string(info.param.name); });

// A window made while the wait runs, once the windows left open have gone and the manager has
// told the loop to end, is closed too (its page never answers: by force), and the wait runs
// until it has gone.
TEST_F(WindowsLeftOpenTest, AWindowMadeDuringTheWaitIsClosedToo) {
  RUN_IN_FRESH_PROCESS();
  CefRefPtr<LeftOpenWindow> main = Open(Answer::kGoesWhenForced);
  CefRefPtr<LeftOpenWindow> made;
  loop_.on_run = [&](int run) {
    if (run == 1) made = Open(Answer::kGoesWhenForced);
  };
  context_.CloseWindowsLeftOpen(loop_);
  EXPECT_EQ(main->closes, std::vector<bool>{true});
  ASSERT_TRUE(made);
  ASSERT_FALSE(made->closes.empty());
  EXPECT_TRUE(made->closes.back()) << "closed without asking its page";
  EXPECT_EQ(loop_.runs, 2);
  EXPECT_TRUE(manager().GetRootWindows().empty());
  EXPECT_FALSE(log_.Contains("Windows still open"));
  main = nullptr;
  made = nullptr;
  context_.Shutdown();
  EXPECT_EQ(orvel_test::FakeRootWindow::live_count, 0);
  EXPECT_FALSE(log_.Contains("Keeping"));
}

// A browser without a root window counts as open: the wait does not end while it lives, whether
// it is all that is left when the loop ends or outlives the root windows.
TEST_F(WindowsLeftOpenTest, ABrowserWithoutARootWindowHoldsTheWaitUntilItGoes) {
  RUN_IN_FRESH_PROCESS();
  for (const bool with_window : {false, true}) {
    SCOPED_TRACE(with_window ? "with a root window" : "alone");
    loop_.runs = 0;
    manager().AddUnownedBrowser(10, 0);
    if (with_window) Open(Answer::kGoesWhenForced);
    const int quits = loop_.quit_count;
    loop_.on_run = [this, quits](int) {
      cef_sim::RunUntilIdle();
      EXPECT_EQ(loop_.quit_count, quits) << "the wait ended with the browser open";
      manager().RemoveUnownedBrowser(10, 0);
    };
    context_.CloseWindowsLeftOpen(loop_);
    EXPECT_EQ(loop_.runs, 1);
    EXPECT_EQ(loop_.quit_count, quits + 1);
  }
  EXPECT_FALSE(log_.Contains("Windows still open"));
}

// The first close of the windows left open lets an error out: the wait lets none out (the desktop
// is given back and the engine shut down after it all the same), and what did not go is kept.
TEST_F(WindowsLeftOpenTest, AnErrorOfTheFirstCloseIsLoggedAndLetOutNowhere) {
  RUN_IN_FRESH_PROCESS();
  CefRefPtr<LeftOpenWindow> window = Open(Answer::kCloseThrows);
  EXPECT_NO_THROW(context_.CloseWindowsLeftOpen(loop_));
  EXPECT_EQ(loop_.runs, 0);
  EXPECT_TRUE(log_.Contains("Closing the windows left open failed: the window failed to close",
                            cef_logging::LOGGING_ERROR));
  window = nullptr;
  context_.Shutdown();
  EXPECT_FALSE(cef_sim::EngineInitialized());
  EXPECT_TRUE(log_.Contains("Keeping 1 root window(s)", cef_logging::LOGGING_WARNING));
}

}  // namespace
