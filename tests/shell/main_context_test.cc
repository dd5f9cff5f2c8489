#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "client/test_runner.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/sim/process_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "shell/main_context_impl.h"
#include "shell/root_window_manager.h"
#include "startup/program_shell_delegate.h"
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

}  // namespace
