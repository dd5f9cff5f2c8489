// The page bridge end to end: the browser process with the system's client handler, a renderer
// child process (this executable again) with the renderer application's own delegates, and the
// testing web application (site/) on real V8 calling ORVEL_native as the real application does.
// The application tells the browser every page event it receives ("pageSaw" events), so the tests
// read what the page saw; each test runs in a process of its own (the engine starts once per
// process).
#include <gtest/gtest.h>

#include <log4cxx/logger.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/windowed_client_handler.h"
#include "config/config_file_paths.h"
#include "config/log_proxy_appender.h"
#include "config/log_setup.h"
#include "config/orvel_configuration.h"
#include "config/permissive_mode.h"
#include "lockdown/orvel_cef_client.h"
#include "lockdown/orvel_process_detector.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_process_message.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/sim/command_line_sim.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/network_log.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/host_path.h"
#include "platform/win/sim/clipboard_sim.h"
#include "platform/win/sim/machine_sim.h"
#include "platform/win/sim/process_sim.h"
#include "platform/win/sim/win_sim.h"
#include "shell/root_window.h"
#include "tests/bridge/recording_facade.h"
#include "tests/client/client_test_support.h"
#include "tests/client/queued_main_loop.h"
#include "tests/lockdown/process/process_world.h"
#include "tests/shell/root_window_fakes.h"
#include "tests/support/fresh_process.h"
#include "tests/support/open_browser.h"
#include "tests/support/win_sim_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// The start address: Start writes it into the configuration as both toolkitUrl and baseUrl, serves
// the testing application's folder under it, and asserts that the client handler's startup URL is
// this same address.
constexpr char kLoader[] = "https://www.orvelcorvane.com/loader/";

using orvel_test::RecordingFacade;

// Installed as the root window factory in Start. It ignores its first flag and returns a fake
// window that records its close requests, so every window the manager creates in these tests is an
// orvel_test::FakeRootWindow.
CefRefPtr<client::RootWindow> MakeFakeWindow(bool, bool use_alloy_style) {
  return new orvel_test::FakeRootWindow(use_alloy_style);
}

// Maps the Windows-style path to the host file and reads it whole. If the file cannot be opened,
// the stream yields nothing and the result is an empty string.
std::string ReadFile(const std::string& windows_path) {
  std::ifstream file(win_host::ToHostPath(windows_path));
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Each test first calls RUN_IN_FRESH_PROCESS and then Start, because the engine can start only
// once per process. TearDown releases in the opposite order what Start set up.
class PageBridgeTest : public WinSimTest {
 protected:
  void TearDown() override {
    // The engine teardown only runs if CefInitialize succeeded. The global test hooks further down
    // are reset either way.
    if (cef_sim::EngineInitialized()) {
      // Closes are forced (true), so no page can hold its browser open. The wait then runs the
      // engine until it reports no open browser, before any of the objects below are released.
      for (int id : cef_sim::OpenBrowserIds()) {
        if (CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(id))
          browser->GetHost()->CloseBrowser(true);
      }
      Wait([] { return cef_sim::OpenBrowserIds().empty(); });
      // The handler is released first, then the manager closes its windows. Pending main-loop
      // tasks run both before and after the windows and context are dropped, so tasks posted
      // during release still run before CefShutdown.
      handler_ = nullptr;
      if (context_) context_->GetRootWindowManager()->CloseAllWindows(true);
      loop_.RunPending();
      windows_.clear();
      context_.reset();
      loop_.RunPending();
      CefShutdown();
    }
    // Undoes the hooks Start installed: the window factory, the blocked-process page host,
    // renderer start, served sites and the global command line.
    client::SetRootWindowFactoryForTesting(nullptr);
    SetBlockedProcessPageHostForTesting(nullptr);
    cef_sim::SetStartRenderers(false);
    cef_sim::ClearSiteMap();
    cef_sim::ResetGlobalCommandLine();
    // The configuration singleton is reset before the base class tears down the simulated Windows
    // state.
    OrvelConfiguration::ResetInstanceForTesting();
    WinSimTest::TearDown();
  }

  // The configuration file, the engine with renderer children, a main window and the testing
  // application loaded in a browser of the system's client handler.
  void Start() {
    // Resetting first makes Init below read the file written next, rather than a configuration
    // already loaded.
    OrvelConfiguration::ResetInstanceForTesting();
    config_path_ = GetConfigurationFilePath(false);
    // The temporary stream is flushed and closed at the end of this statement, before Init reads
    // the file. The school name written here is the one a later update test expects to see
    // replaced.
    std::ofstream(win_host::ToHostPath(config_path_))
        << R"({"toolkitUrl": ")" << kLoader << R"(", "config": {"baseUrl": ")" << kLoader
        << R"(", "schoolName": "First School"}})";
    // Init must return 0, and it receives the recording facade, which later tests inspect for
    // captions and capture exclusion.
    ASSERT_EQ(OrvelConfiguration::Instance().Init(&facade_), 0);
    // The flag starts in permissive mode, so a page's request for strict mode shows up as the flag
    // turning false.
    PermissiveModeFlag()->store(true);
    cef_sim::ClearSiteMap();
    // Serves the testing application's folder (the build's ORVEL_PAGE_BRIDGE_SITE) under kLoader.
    // With renderer children started, its scripts run on V8.
    cef_sim::ServeSiteFolder(kLoader, ORVEL_PAGE_BRIDGE_SITE);
    cef_sim::SetStartRenderers(true);
    client::SetRootWindowFactoryForTesting(&MakeFakeWindow);

    // CefInitialize receives pointers into args_. argv_ ends with nullptr, as main's argv does,
    // and both are members so they remain valid after Start returns.
    args_ = {"page_bridge_tests"};
    argv_ = {args_[0].data(), nullptr};
    CefSettings settings;
    ASSERT_TRUE(CefInitialize(CefMainArgs(1, argv_.data()), settings, nullptr, nullptr));
    // The fake main context supplies the root window manager that OpenMainWindow and TearDown use.
    context_ = std::make_unique<orvel_test::FakeMainContext>();
    OpenMainWindow();

    // The handler takes its startup URL from the loaded configuration, so the assert below
    // confirms the file was read.
    handler_ = new client::WindowedClientHandler(&window_, false, "");
    ASSERT_EQ(handler_->startup_url(), kLoader);
    browser_id_ = OpenBrowser(handler_->startup_url());
    // The blocked-process page is shown through this host in the test's browser. Strict-mode tests
    // check for it as a data:text/html address.
    page_host_.browser = Browser();
    SetBlockedProcessPageHostForTesting(&page_host_);
  }

  // Opens a browser on url through the handler while running the main loop, then waits for every
  // load to finish and runs the tasks those loads posted. Returns the new browser's id.
  int OpenBrowser(const std::string& url) {
    const int id = orvel_test::OpenBrowser([this](const auto& done) { return Wait(done); },
                                           handler_, url, orvel_test::AlloyWindow());
    EXPECT_TRUE(cef_sim::WaitForLoads());
    loop_.RunPending();
    return id;
  }

  // A root window of the manager, as the program's main window.
  void OpenMainWindow() {
    // A main window that stays on top. The cast below holds because the installed factory only
    // ever makes FakeRootWindow.
    auto config = client::RootWindowConfigPtr(new client::RootWindowConfig());
    config->always_on_top = true;
    CefRefPtr<client::RootWindow> window =
        context_->GetRootWindowManager()->CreateRootWindow(std::move(config));
    windows_.push_back(static_cast<orvel_test::FakeRootWindow*>(window.get()));
  }

  // Each poll runs the queued main loop before checking done, so work the browser posts to that
  // loop moves forward while the engine runs. Returns whatever RunUntil returns.
  bool Wait(const std::function<bool()>& done) {
    return cef_sim::RunUntil([&] {
      loop_.RunPending();
      return done();
    });
  }

  // An id of 0 means the test's own browser. The cast relies on the engine simulation handing out
  // SimBrowser objects.
  CefRefPtr<cef_sim::SimBrowser> Browser(int id = 0) {
    return static_cast<cef_sim::SimBrowser*>(
        CefBrowserHost::GetBrowserByIdentifier(id ? id : browser_id_).get());
  }

  // Every message the browser received from the page's renderer, as "name" or "name(arg0)".
  Strings Received(int id = 0) {
    Strings texts;
    for (const auto& received : Browser(id)->received_messages()) {
      CefRefPtr<CefListValue> args = received.message->GetArgumentList();
      std::string text = received.message->GetName().ToString();
      // Example: a message named event whose first argument is the string DoSendLogs becomes
      // "event(DoSendLogs)", the text LogsCrossIntoThePage waits for. If there are no arguments,
      // or the first is not a string, only the name is kept.
      if (args->GetSize() > 0 && args->GetType(0) == VTYPE_STRING)
        text += "(" + args->GetString(0).ToString() + ")";
      texts.push_back(text);
    }
    return texts;
  }

  // The page events the testing application saw, in order: "name|payload[|line]".
  Strings PageSaw(int id = 0) {
    Strings seen;
    for (const auto& received : Browser(id)->received_messages()) {
      CefRefPtr<CefListValue> args = received.message->GetArgumentList();
      // The page's event and payload, then the address of the page that sent them.
      if (received.message->GetName().ToString() == "event" && args->GetSize() == 3 &&
          args->GetString(0).ToString() == "pageSaw")
        seen.push_back(args->GetString(1).ToString());
    }
    return seen;
  }

  // Clicks an element of the application and waits until it saw `count` events in all.
  Strings ClickAndWaitForEvents(const std::string& element, size_t count) {
    // count is a total over the whole test, not a count of new events. After two events, waiting
    // for one more takes a count of 3. Returns every event seen so far.
    EXPECT_TRUE(cef_sim::FireClick(browser_id_, element)) << element;
    EXPECT_TRUE(Wait([&] { return PageSaw().size() >= count; })) << element;
    return PageSaw();
  }

  // Clicks an element and runs the engine until `done`.
  bool ClickAndWait(const std::string& element, const std::function<bool()>& done) {
    EXPECT_TRUE(cef_sim::FireClick(browser_id_, element)) << element;
    return Wait(done);
  }

  // Main-loop tasks run through RunPending, and quit_count counts how many times the main loop was
  // ended.
  orvel_test::QueuedMainLoop loop_;
  std::unique_ptr<orvel_test::FakeMainContext> context_;
  // The last entry is the current main window. Earlier entries stay alive until TearDown.
  std::vector<CefRefPtr<orvel_test::FakeRootWindow>> windows_;
  RecordingFacade facade_;
  orvel_test::RecordingWindow window_;
  // The host Start gives to the blocked-process page.
  process_world::FakeHost page_host_;
  CefRefPtr<client::WindowedClientHandler> handler_;
  int browser_id_ = 0;
  std::string config_path_;
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

TEST_F(PageBridgeTest, MachineDetailsArriveAsOneReport) {
  RUN_IN_FRESH_PROCESS();
  // Non-ASCII machine and user names check that the text arrives intact in the page's JSON report.
  win_sim::MachineFacts facts;
  facts.dns_host_name = L"prüfung-07";
  facts.user_name = L"Zoë";
  win_sim::SetMachineFacts(facts);
  Start();
  // The page sees two events: first the native call's own return value (null), then the report
  // itself.
  const Strings seen = ClickAndWaitForEvents("machine", 2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "request returned null");
  ASSERT_TRUE(seen[1].starts_with("PlatformInfoResponse|{\"")) << seen[1];
  for (const char* member : {"\"clientCommitHash\":\"", "\"machine\":\"prüfung-07\"",
                             "\"username\":\"Zoë\"", "\"RAM\":16384",
                             "\"schoolName\":\"First School\""}) {
    EXPECT_NE(seen[1].find(member), std::string::npos) << member << " in " << seen[1];
  }
  // Once the loads have settled the count must still be 2. A second report would show up here as a
  // third event.
  EXPECT_TRUE(cef_sim::WaitForLoads());
  EXPECT_EQ(PageSaw().size(), 2u) << "exactly one report";
}

TEST_F(PageBridgeTest, SecurityDetailsReachTheRendererFirstAndTheBrowserAfter) {
  RUN_IN_FRESH_PROCESS();
  Start();
  cef_sim::ScopedLogCapture log;
  const Strings seen = ClickAndWaitForEvents("security", 2);
  // The renderer's handling (UIT) comes before the browser's (BT). The school name then takes the
  // value the site's script sent.
  EXPECT_EQ(seen, (Strings{"SecurityDetailsUIT|null", "SecurityDetailsBT|null"}));
  EXPECT_EQ(OrvelConfiguration::Instance().GetString("schoolName"), "Elm School");
  EXPECT_TRUE(log.Contains("Client handler parsing JSON: "));
  EXPECT_FALSE(log.Contains("hunter2")) << "the secret is never logged";
}

TEST_F(PageBridgeTest, AConfigurationUpdateIsWrittenToDiskAndReachesNewPages) {
  RUN_IN_FRESH_PROCESS();
  Start();
  const Strings seen = ClickAndWaitForEvents("update", 1);
  // The single event is the page's acknowledgement. The file on disk is rewritten in the
  // configuration's own spaced JSON form, and the start-up name is gone from it.
  EXPECT_EQ(seen, Strings{"UpdateConfigDone|{}"});
  EXPECT_EQ(OrvelConfiguration::Instance().GetString("schoolName"), "Oak School");
  const std::string written = ReadFile(config_path_);
  EXPECT_NE(written.find("\"schoolName\" : \"Oak School\""), std::string::npos) << written;
  EXPECT_EQ(written.find("First School"), std::string::npos) << written;

  // A page opened now asks for the configuration and gets the rewritten text.
  const int second = OpenBrowser(kLoader);
  ASSERT_TRUE(Wait([&] {
    for (const auto& sent : Browser(second)->main_frame()->sent_messages())
      if (sent.message->GetName().ToString() == "SetOrvelConfiguration") return true;
    return false;
  }));
  // The new page asked for the configuration exactly once.
  int asked = 0;
  for (const std::string& name : Received(second)) asked += name == "GetOrvelConfiguration";
  EXPECT_EQ(asked, 1);
  // Every such send goes to the renderer and carries the configuration's current raw text, which
  // now holds the new name.
  for (const auto& sent : Browser(second)->main_frame()->sent_messages()) {
    if (sent.message->GetName().ToString() != "SetOrvelConfiguration") continue;
    EXPECT_EQ(sent.target, PID_RENDERER);
    EXPECT_EQ(sent.message->GetArgumentList()->GetString(0).ToString(),
              OrvelConfiguration::Instance().GetRawText());
    EXPECT_NE(sent.message->GetArgumentList()->GetString(0).ToString().find("Oak School"),
              std::string::npos);
  }
}

TEST_F(PageBridgeTest, LogsCrossIntoThePageInOrderAndIntact) {
  RUN_IN_FRESH_PROCESS();
  Start();
  // The root appender buffers records for the page. Emptying it here keeps start-up records out of
  // the five counted below.
  std::shared_ptr<LogProxyAppender> appender = LogProxyAppender::FindRootAppender();
  ASSERT_TRUE(appender);
  appender->TakeEntries();
  // Quotes, a backslash, a closing script tag and a newline check that records cross into the page
  // unaltered.
  const Strings lines = {"first record", "a \"quoted\" 'record' with \\ and </script>",
                         "line\nbreak kept inside", "last record"};
  for (const std::string& line : lines) LOG4CXX_INFO(MainLogger(), line);
  LOG4CXX_WARN(MainLogger(), "a warning");
  // Five events: the four info records, then the warning.
  const Strings seen = ClickAndWaitForEvents("logs", 5);
  ASSERT_EQ(seen.size(), 5u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(seen[i].starts_with("LogMessage|info|")) << seen[i];
    EXPECT_TRUE(seen[i].ends_with("com.orvel.oc.Main - " + lines[i])) << seen[i];
  }
  EXPECT_TRUE(seen[4].starts_with("LogMessage|warn|")) << seen[4];
  // Sending to the page drained the browser's buffer.
  EXPECT_TRUE(appender->TakeEntries().empty()) << "the browser's buffer went to the page";
  // The loop-back comes back to the browser after the records.
  EXPECT_TRUE(Wait([&] {
    const Strings received = Received();
    return std::find(received.begin(), received.end(), "event(DoSendLogs)") != received.end();
  }));
}

TEST_F(PageBridgeTest, QuitByNativeOrEventClosesEveryWindowWithTheCodeLogged) {
  RUN_IN_FRESH_PROCESS();
  Start();
  // Each case pairs a button of the application with the line its quit logs.
  struct Case {
    const char* element;
    const char* logged;
  } cases[] = {
      {"quit-native", "Exit code [0]"},
      {"quit-native-3", "Exit code [3]"},
      {"quit-native-text", "Exit code type [5]"},  // a text is not an exit code
      {"quit-event", "Received quit message from MARULO, exiting..."},
  };
  int runs = 0;
  for (const Case& c : cases) {
    // Each quit closed the current window, and that ended a run of the main loop. The next case
    // waits for that end, then builds a new context and main window because the old ones are gone.
    if (runs > 0) {
      // The test's window going ended that run with its main loop: the next way runs afresh.
      ASSERT_TRUE(Wait([&] { return loop_.quit_count == runs; })) << c.element;
      context_.reset();
      context_ = std::make_unique<orvel_test::FakeMainContext>();
      OpenMainWindow();
    }
    ++runs;
    CefRefPtr<orvel_test::FakeRootWindow> window = windows_.back();
    cef_sim::ScopedLogCapture log;
    ASSERT_TRUE(ClickAndWait(c.element, [&] { return !window->closes.empty(); })) << c.element;
    // The window recorded one close request with force set to false.
    EXPECT_EQ(window->closes, std::vector<bool>{false}) << c.element << ": asked, not forced";
    EXPECT_TRUE(log.Contains(c.logged)) << c.element;
    // A text exit code is logged with its type and then treated as exit code 0.
    if (std::string(c.element) == "quit-native-text") {
      EXPECT_TRUE(log.Contains("Exit code [0]"));
    }
  }
  // One end of the main loop per case, four in all.
  EXPECT_TRUE(Wait([&] { return loop_.quit_count == runs; }))
      << "the last window gone ended the main loop";
}

TEST_F(PageBridgeTest, BounceComesBackIntact) {
  RUN_IN_FRESH_PROCESS();
  Start();
  EXPECT_EQ(ClickAndWaitForEvents("bounce", 1), Strings{"bounce|it's \"quoted\" \\ here"});
}

TEST_F(PageBridgeTest, ReadinessFailureStartsTheUpdater) {
  RUN_IN_FRESH_PROCESS();
  Start();
  // Permission and update address are set after Start, on the loaded configuration.
  OrvelConfiguration::Instance().SetPermission("autoupdate", true);
  OrvelConfiguration::Instance().SetConfig("updateFile", "https://www.orvelcorvane.com/u.json");
  // No updater.exe beside the program: the start fails and the page is sent to the error address.
  cef_sim::ScopedLogCapture log;
  ASSERT_TRUE(ClickAndWait("readiness-fail", [&] {
    return log.Contains("Readiness Check Fail, client out of date", 2);
  }));
  // With no updater present, the page ends up on the network-error address for a failed upgrade.
  EXPECT_TRUE(Wait([&] {
    return cef_sim::GetBrowserRecord(browser_id_)->committed_url ==
           std::string(kLoader) + "#network-error/upgrade_process_failed";
  })) << cef_sim::GetBrowserRecord(browser_id_)->committed_url;
  EXPECT_TRUE(log.Contains("Updater Config File URL: https://www.orvelcorvane.com/u.json"));
  // The facade recorded no caption. In the next test, each successful start raises this count by
  // one.
  EXPECT_EQ(facade_.captioned, 0);
}

// The updater beside the program, started by the page's readiness failure: without an update
// address it gets no command line at all (only its own name), with one the switches and the
// address.
TEST_F(PageBridgeTest, ReadinessFailureStartsTheUpdaterWithItsCommandLine) {
  RUN_IN_FRESH_PROCESS();
  // A host file at the updater's Windows path, runnable by its owner, lets the simulated process
  // start actually run it.
  const std::filesystem::path updater =
      win_sim::HostPath(L"C:\\Program Files\\Orvel\\updater.exe");
  std::filesystem::create_directories(updater.parent_path());
  std::ofstream(updater) << "#!/bin/sh\n";
  std::filesystem::permissions(updater, std::filesystem::perms::owner_all);
  Start();
  OrvelConfiguration::Instance().SetPermission("autoupdate", true);
  // command_line is what was passed as the command-line argument (nullopt means none was passed),
  // and started_with is the command line the started program saw. With no address, it sees only
  // its own quoted path.
  const struct {
    const char* address;
    std::optional<std::wstring> command_line;
    std::wstring started_with;
  } cases[] = {
      {"", std::nullopt, L"\"C:\\Program Files\\Orvel\\updater.exe\""},
      {"https://www.orvelcorvane.com/u.json",
       L" /silentall -nofreqcheck -url https://www.orvelcorvane.com/u.json",
       L" /silentall -nofreqcheck -url https://www.orvelcorvane.com/u.json"},
  };
  // Starts accumulate: after case i, exactly i + 1 processes have been started, and the newest is
  // checked.
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].address);
    OrvelConfiguration::Instance().SetConfig("updateFile", cases[i].address);
    ASSERT_TRUE(ClickAndWait("readiness-fail", [&] { return facade_.captioned == int(i) + 1; }));
    const auto started = win_sim::StartedProcesses();
    ASSERT_EQ(started.size(), i + 1);
    EXPECT_EQ(started[i].application_name, L"C:\\Program Files\\Orvel\\updater.exe");
    EXPECT_EQ(started[i].command_line, cases[i].command_line);
    EXPECT_EQ(started[i].program_command_line, cases[i].started_with);
  }
  EXPECT_TRUE(win_sim::WaitForStartedProcesses(10000));
  // Neither start sent the page to the network-error address.
  EXPECT_EQ(cef_sim::GetBrowserRecord(browser_id_)->committed_url, kLoader)
      << "no network-error address: both starts succeeded";
}

TEST_F(PageBridgeTest, TestExitAndClearCacheEmptyTheClipboard) {
  RUN_IN_FRESH_PROCESS();
  Start();
  // Own prefixes are set so the check below can see that the test-exit event clears them.
  OrvelConfiguration::Instance().SetValidUrlPrefixes({kLoader});
  win_sim::SetClipboardText("answer from the exam");
  cef_sim::ScopedLogCapture log;
  ASSERT_TRUE(ClickAndWait("test-exit", [&] { return !win_sim::ClipboardHasContent(); }));
  EXPECT_TRUE(log.Contains("Got test exit event, clearing cache"));
  EXPECT_TRUE(OrvelConfiguration::Instance().GetOwnValidUrlPrefixes().empty());
  // Refilling the clipboard shows that clear-cache empties it too.
  win_sim::SetClipboardText("more");
  ASSERT_TRUE(ClickAndWait("clear-cache", [&] { return !win_sim::ClipboardHasContent(); }));
}

TEST_F(PageBridgeTest, StrictModeExcludesCaptureAndScansForBlockedWindows) {
  RUN_IN_FRESH_PROCESS();
  Start();
  // chat.exe is blocked in standard mode, and no process of that name is running yet.
  ASSERT_TRUE(ProcessDetector::SetProcessList(
      R"({"blocked":{"standardMode":{"names":["chat.exe"],"descriptions":[]}}})"));
  // Strict mode turns the flag false and asks the facade to exclude capture (true). Permissive
  // mode then asks it to stop (false).
  ASSERT_TRUE(ClickAndWait("strict", [&] { return !ReadFlag(PermissiveModeFlag()); }));
  EXPECT_EQ(facade_.capture_exclusion, std::vector<bool>{true});
  ASSERT_TRUE(ClickAndWait("permissive", [&] { return ReadFlag(PermissiveModeFlag()); }));
  EXPECT_EQ(facade_.capture_exclusion, (std::vector<bool>{true, false}));

  // chat.exe shows a window now: entering strict mode again scans and finds it, and the
  // blocked-process page replaces the application.
  process_world::Add({4100, L"chat.exe", L"", process_world::Shows::kVisibleWindow});
  ASSERT_TRUE(ClickAndWait("strict", [&] { return !ReadFlag(PermissiveModeFlag()); }));
  EXPECT_TRUE(Wait([&] {
    return cef_sim::GetBrowserRecord(browser_id_)->committed_url.starts_with("data:text/html");
  }));
  EXPECT_EQ(facade_.capture_exclusion, (std::vector<bool>{true, false, true}));
}

TEST_F(PageBridgeTest, AProcessListShowsTheBlockingPage) {
  RUN_IN_FRESH_PROCESS();
  Start();
  // chat.exe is added without a visible window, yet the list sent by the page still leads to the
  // blocking page.
  process_world::Add({4100, L"chat.exe", L""});
  cef_sim::ScopedLogCapture log;
  ASSERT_TRUE(ClickAndWait("process-list", [&] {
    return cef_sim::GetBrowserRecord(browser_id_)->committed_url.starts_with("data:text/html");
  }));
  EXPECT_TRUE(log.Contains("processList: {\"blocked\""));
  EXPECT_TRUE(log.Contains("chat.exe"));
}

TEST_F(PageBridgeTest, ThePageCannotSetTheHeaderCredentials) {
  RUN_IN_FRESH_PROCESS();
  Start();
  // Requests to addresses under kLoader now carry an Authorization header.
  OrvelConfiguration::Instance().SetList("AuthorizedHeaderPrefix", {kLoader});
  cef_sim::ScopedLogCapture log;
  // The page's details and configuration update are acknowledged as usual, but its credentials are
  // only logged masked, and their text never appears in the log.
  const Strings seen = ClickAndWaitForEvents("credentials", 3);
  EXPECT_EQ(seen, (Strings{"SecurityDetailsUIT|null", "SecurityDetailsBT|null", "UpdateConfigDone|{}"}));
  EXPECT_TRUE(log.Contains("Ignored authorizedHeaderCredentials from a page text: ********"));
  EXPECT_FALSE(log.Contains("ZXZpbDpldmls"));

  // The next request on the header list leaves with the built-in credentials.
  cef_sim::ClearSentRequests();
  OpenBrowser(kLoader);
  bool checked = false;
  for (const cef_sim::SentRequest& request : cef_sim::SentRequests()) {
    if (request.url != kLoader) continue;
    checked = true;
    const auto header = request.headers.find("Authorization");
    ASSERT_NE(header, request.headers.end());
    EXPECT_EQ(header->second, "Basic Tm90QVJlYWxVc2VyOlBhc3M=");
  }
  EXPECT_TRUE(checked) << "the page's request left";
}

// A partner's widget framed by the application sends what would loosen the lockdown and end the
// test; the engine reports its frame, and the client handler drops all of it. The same request
// from the application's own main frame is applied.
TEST_F(PageBridgeTest, AFramedPartnerCannotLoosenTheLockdown) {
  RUN_IN_FRESH_PROCESS();
  Start();
  // The own prefixes are set before strict mode is entered, so the flag is false and capture
  // exclusion is recorded once as true.
  OrvelConfiguration::Instance().SetValidUrlPrefixes({kLoader});
  ASSERT_TRUE(ClickAndWait("strict", [&] { return !ReadFlag(PermissiveModeFlag()); }));
  CefRefPtr<cef_sim::SimBrowser> browser = Browser();
  // A sub-frame at the partner's address, added to the test's browser without a page of its own.
  CefRefPtr<cef_sim::SimFrame> partner = browser->AddSubFrame("partner");
  partner->SetURL("https://widgets.partner.example/embed");

  // message[0] is the name and the rest are string arguments, with the frame's address appended
  // last. Example: {"event", "mode", payload} becomes event with arguments mode, payload and the
  // frame's address.
  auto deliver = [&](CefRefPtr<cef_sim::SimFrame> frame, const Strings& message) {
    CefRefPtr<CefProcessMessage> sent = CefProcessMessage::Create(message[0]);
    for (size_t i = 1; i < message.size(); ++i)
      sent->GetArgumentList()->SetString(i - 1, message[i]);
    // As the natives send it: the address of the page that sent it last.
    sent->GetArgumentList()->SetString(message.size() - 1, frame->GetURL());
    // Delivery runs as a task on the UI thread. The wait for the received count to grow makes each
    // message handled before the next is sent.
    const size_t before = browser->received_messages().size();
    CefPostTask(TID_UI, base::BindOnce(
                            [](CefRefPtr<cef_sim::SimBrowser> b, std::string frame_id,
                               CefRefPtr<CefProcessMessage> m) {
                              b->DeliverProcessMessage(frame_id, PID_RENDERER, m);
                            },
                            browser, frame->GetIdentifier().ToString(), sent));
    EXPECT_TRUE(Wait([&] { return browser->received_messages().size() > before; }));
  };
  cef_sim::ScopedLogCapture log;
  deliver(partner, {"event", "mode", R"({"permissive":true})"});
  deliver(partner, {"securityUpdate",
                    R"({"AllowAltTab":true,"validUrlPrefix":["https://outside.example/"]})"});
  deliver(partner, {"event", "TestExit"});
  for (const char* dropped : {"event mode", "message securityUpdate", "event TestExit"}) {
    EXPECT_TRUE(log.Contains(std::string("Dropped page ") + dropped +
                                 " from a sub-frame at https://widgets.partner.example",
                             1))
        << dropped;
  }
  // Nothing changed: still strict, still excluded from capture, no Alt+Tab, the outside address
  // still refused, and the own prefixes untouched.
  EXPECT_FALSE(ReadFlag(PermissiveModeFlag()));
  EXPECT_EQ(facade_.capture_exclusion, std::vector<bool>{true}) << "still excluded from capture";
  EXPECT_FALSE(OrvelConfiguration::GetPermission("AllowAltTab"));
  EXPECT_FALSE(OrvelConfiguration::Instance().IsUrlAllowed("https://outside.example/page"));
  EXPECT_EQ(OrvelConfiguration::Instance().GetOwnValidUrlPrefixes(), Strings{kLoader});

  // The same mode request from the main frame is applied: the flag turns true and capture
  // exclusion is turned off.
  deliver(browser->main_frame(), {"event", "mode", R"({"permissive":true})"});
  EXPECT_TRUE(ReadFlag(PermissiveModeFlag()));
  EXPECT_EQ(facade_.capture_exclusion, (std::vector<bool>{true, false}));
}

}  // namespace
