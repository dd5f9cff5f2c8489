#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "config/orvel_configuration.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/sim/system_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "shell/browser_process_app.h"
#include "shell/orvel_browser_delegate.h"
#include "shell/orvel_command_line_win.h"
#include "startup/program_shell_delegate.h"
#include "tests/support/system_state.h"

#include "tests/support/fresh_process.h"

namespace {

using client::CommandLineSwitches;

constexpr wchar_t kTerminalServerKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Terminal Server";

struct Config {
  Config(bool disable_gpu = false,
         std::string https_proxy = "",
         std::string fenwar_url = "",
         std::string content_cache = "")
      : disable_gpu(disable_gpu),
        https_proxy(std::move(https_proxy)),
        fenwar_url(std::move(fenwar_url)),
        content_cache(std::move(content_cache)) {}
  bool disable_gpu;
  std::string https_proxy;
  std::string fenwar_url;
  std::string content_cache;
};

class CommandLineSwitchesTest : public testing::Test {
 protected:
  void SetUp() override {
    orvel_test::ResetSystemState();
    win_sim::Reset();
    Apply(Config());
  }
  void TearDown() override {
    orvel_test::ResetSystemState();
    win_sim::Reset();
  }

  static void Apply(const Config& config) {
    auto& store = OrvelConfiguration::Instance();
    store.SetPermission("disablegpu", config.disable_gpu);
    store.SetConfig("httpsProxy", config.https_proxy);
    store.SetConfig("fenwarUrl", config.fenwar_url);
    store.SetConfig("contentCache", config.content_cache);
  }

  static void SetRemote(bool remote) { win_sim::SetSystemMetric(SM_REMOTESESSION, remote ? 1 : 0); }
};

// The switches every run gets, around the configuration-driven ones.
CommandLineSwitches Expected(bool disable_gpu, const CommandLineSwitches& proxy, bool remote) {
  CommandLineSwitches expected = {{"enable-media-stream", ""},
                                  {"enable-speech-input", ""},
                                  {"use-fake-ui-for-media-stream", ""},
                                  {"autoplay-policy", "no-user-gesture-required"}};
  if (disable_gpu)
    expected.emplace_back("disable-gpu", "");
  expected.emplace_back("disable-hang-monitor", "");
  expected.emplace_back("remote-debugging-port", "-1");
  expected.insert(expected.end(), proxy.begin(), proxy.end());
  expected.emplace_back("force-renderer-accessibility", "");
  if (remote)
    expected.emplace_back("disable-gpu", "");
  return expected;
}

TEST_F(CommandLineSwitchesTest, Table) {
  const struct {
    const char* name;
    Config config;
    bool remote;
    CommandLineSwitches proxy;
  } cases[] = {
      {"defaults", {}, false, {{"no-proxy-server", ""}}},
      {"gpu off by permission", {true}, false, {{"no-proxy-server", ""}}},
      {"gpu off twice in a remote session", {true}, true, {{"no-proxy-server", ""}}},
      {"remote session only", {}, true, {{"no-proxy-server", ""}}},
      {"proxy without service addresses",
       {false, "  proxy.example:8080\t"},
       false,
       {{"proxy-server", "proxy.example:8080"}}},
      {"proxy with scheme and bypass hosts",
       {false, "http://proxy.example:3128/", "https://Fenwar.Example.com/api", "cdn.example.net/c"},
       false,
       {{"proxy-server", "http://proxy.example:3128/"},
        {"proxy-bypass-list", "fenwar.example.com;cdn.example.net"}}},
      {"one bypass entry for one host in two cases",
       {false, "proxy.example:8080", "https://SVC.example/a", "https://svc.example/b"},
       false,
       {{"proxy-server", "proxy.example:8080"}, {"proxy-bypass-list", "svc.example"}}},
      {"a bad service address is left out",
       {false, "proxy.example:8080", "https://u:p@svc.example/", "https://cdn.example/"},
       false,
       {{"proxy-server", "proxy.example:8080"}, {"proxy-bypass-list", "cdn.example"}}},
      {"proxy with a path",
       {false, "proxy.example:8080/x", "https://svc.example/"},
       false,
       {{"no-proxy-server", ""}}},
      {"proxy with credentials",
       {false, "user:pw@proxy.example:8080"},
       false,
       {{"proxy-server", "user:pw@proxy.example:8080"}}},
      {"proxy with credentials that would add a switch",
       {false, "user:pw@proxy.example:8080\t--no-sandbox"},
       false,
       {{"no-proxy-server", ""}}},
  };
  for (const auto& c : cases) {
    Apply(c.config);
    SetRemote(c.remote);
    EXPECT_EQ(client::GetCommandLineSwitches(), Expected(c.config.disable_gpu, c.proxy, c.remote))
        << c.name;
  }
}

TEST_F(CommandLineSwitchesTest, RefusedProxyIsLoggedWithoutItsCredentials) {
  Apply({false, "student:Geheim-42@proxy.example:99999", "https://admin:Pa55@svc.example/"});
  cef_sim::ScopedLogCapture capture;
  const auto switches = client::GetCommandLineSwitches();
  EXPECT_NE(
      std::find(switches.begin(), switches.end(), client::CommandLineSwitch("no-proxy-server", "")),
      switches.end());
  EXPECT_TRUE(capture.Contains("httpsProxy", cef_logging::LOGGING_ERROR));
  for (const auto& record : capture.records()) {
    EXPECT_EQ(record.message.find("Geheim"), std::string::npos) << record.message;
    EXPECT_EQ(record.message.find("Pa55"), std::string::npos) << record.message;
  }
}

TEST_F(CommandLineSwitchesTest, SecuritySwitchesReplaceTheUsersValues) {
  auto command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromString(
      "OrvelCorvane.exe --remote-debugging-port=9222 "
      "--autoplay-policy=document-user-activation-required");
  CefRefPtr<client::OrvelBrowserDelegate> delegate = new client::OrvelBrowserDelegate();
  delegate->OnBeforeCommandLineProcessing(nullptr, command_line);

  EXPECT_EQ(command_line->GetSwitchValue("remote-debugging-port").ToString(), "-1");
  EXPECT_EQ(command_line->GetSwitchValue("autoplay-policy").ToString(), "no-user-gesture-required");
  const std::string text = command_line->GetCommandLineString().ToString();
  EXPECT_EQ(text.find("9222"), std::string::npos) << text;
  EXPECT_TRUE(command_line->HasSwitch("no-proxy-server"));
  EXPECT_TRUE(command_line->HasSwitch("force-renderer-accessibility"));
}

// Starts and shuts down the engine with the program's browser-process application and the
// arguments; the command line the engine ran with, or null when it did not start.
CefRefPtr<CefCommandLine> EngineCommandLine(std::vector<const char*> argv) {
  CefMainArgs args(static_cast<int>(argv.size()), const_cast<char**>(argv.data()));
  client::InstallProgramShellDelegate();
  CefRefPtr<client::BrowserProcessApp> app = new client::BrowserProcessApp();
  CefSettings settings;
  if (!CefInitialize(args, settings, app, nullptr)) return nullptr;
  CefRefPtr<CefCommandLine> engine_line = CefCommandLine::GetGlobalCommandLine();
  CefShutdown();
  return engine_line;
}

TEST_F(CommandLineSwitchesTest, EngineStartsWithTheProductsSwitches) {
  RUN_IN_FRESH_PROCESS();  // the engine starts once per process
  Apply(Config(false, "proxy.example:8080", "https://fenwar.example/"));
  CefRefPtr<CefCommandLine> engine_line = EngineCommandLine(
      {"OrvelCorvane.exe", "--remote-debugging-port=9222", "--url=https://a.example/"});
  ASSERT_TRUE(engine_line);

  EXPECT_EQ(engine_line->GetSwitchValue("remote-debugging-port").ToString(), "-1");
  EXPECT_EQ(engine_line->GetSwitchValue("proxy-server").ToString(), "proxy.example:8080");
  EXPECT_EQ(engine_line->GetSwitchValue("proxy-bypass-list").ToString(), "fenwar.example");
  EXPECT_EQ(engine_line->GetSwitchValue("url").ToString(), "https://a.example/");
  for (const char* name : {"enable-media-stream", "use-fake-ui-for-media-stream",
                           "disable-hang-monitor", "force-renderer-accessibility"}) {
    EXPECT_TRUE(engine_line->HasSwitch(name)) << name;
  }
  EXPECT_FALSE(engine_line->HasSwitch("no-proxy-server"));
}

// The engine gets the proxy with its credentials as written; no log line shows the password.
TEST_F(CommandLineSwitchesTest, EngineGetsTheProxyCredentialsAndTheLogDoesNot) {
  RUN_IN_FRESH_PROCESS();  // the engine starts once per process
  Apply(Config(false, "student:Geheim-42@proxy.example:8080"));
  cef_sim::ScopedLogCapture capture;
  CefRefPtr<CefCommandLine> engine_line = EngineCommandLine({"OrvelCorvane.exe"});
  ASSERT_TRUE(engine_line);

  EXPECT_EQ(engine_line->GetSwitchValue("proxy-server").ToString(),
            "student:Geheim-42@proxy.example:8080");
  EXPECT_FALSE(engine_line->HasSwitch("no-proxy-server"));
  for (const auto& record : capture.records())
    EXPECT_EQ(record.message.find("Geheim"), std::string::npos) << record.message;
}

TEST_F(CommandLineSwitchesTest, RemoteSessionTable) {
  const struct {
    const char* name;
    int metric;
    bool key;
    std::optional<DWORD> glass_session;
    std::optional<DWORD> own_session;
    bool remote;
    const wchar_t* glass_session_text = nullptr;  // the value written as text, not a number
  } cases[] = {
      {"remote by metric", 1, false, std::nullopt, 1, true},
      {"local console: no key", 0, false, std::nullopt, 1, false},
      {"key without GlassSessionId", 0, true, std::nullopt, 1, false},
      {"same session as the console", 0, true, 1, 1, false},
      {"other session than the console", 0, true, 1, 2, true},
      {"session query fails", 0, true, 1, std::nullopt, false},
      {"GlassSessionId as text", 0, true, std::nullopt, 1, false, L""},
  };
  for (const auto& c : cases) {
    win_sim::Reset();
    win_sim::SetSystemMetric(SM_REMOTESESSION, c.metric);
    if (c.key)
      win_sim::SetRegistryKey(HKEY_LOCAL_MACHINE, kTerminalServerKey);
    if (c.glass_session) {
      win_sim::SetRegistryDword(HKEY_LOCAL_MACHINE, kTerminalServerKey, L"GlassSessionId",
                                *c.glass_session);
    }
    if (c.glass_session_text) {
      win_sim::SetRegistryString(HKEY_LOCAL_MACHINE, kTerminalServerKey, L"GlassSessionId",
                                 c.glass_session_text);
    }
    win_sim::SetSessionId(c.own_session);

    cef_sim::ScopedLogCapture capture;
    EXPECT_EQ(client::IsRemoteSession(), c.remote) << c.name;
    EXPECT_TRUE(
        capture.Contains(std::string("Session is Remoteable: [") + (c.remote ? "1" : "0") + "]",
                         cef_logging::LOGGING_ERROR))
        << c.name;
    EXPECT_EQ(win_sim::OpenRegistryKeys(), 0) << c.name;
  }
}

}  // namespace
