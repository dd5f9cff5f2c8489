// The browser's reader of page messages, in process: messages as a renderer sends them, answered
// in a browser's main frame, against the process's configuration store and file, the mode flag,
// the process detector on the simulated desktop, and the log appender.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/browser_message_dispatcher.h"
#include "bridge/orvel_update_win.h"
#include "bridge/page_message_trust.h"
#include "client/request_policy.h"
#include "common/page_bridge.h"
#include "config/config_file_paths.h"
#include "config/log_proxy_appender.h"
#include "config/log_setup.h"
#include "config/system_pages.h"
#include "config/orvel_configuration.h"
#include "config/permissive_mode.h"
#include "lockdown/orvel_cef_client.h"
#include "lockdown/orvel_process_detector.h"
#include "platform/cef/cef_process_message.h"
#include "platform/cef/cef_values.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/win/host_path.h"
#include "platform/win/sim/win_sim.h"
#include "tests/bridge/recording_facade.h"
#include "tests/lockdown/process/process_world.h"
#include "tests/support/win_sim_fixture.h"

namespace {

using client::DispatchPageMessage;
using Strings = std::vector<std::string>;

constexpr char kConfigFile[] = R"({"config": {"baseUrl": "https://exam.example/app/"}})";

// The client handler's side, recorded.
class RecordingClient : public client::PageMessageClient {
 public:
  // focus stays empty until the dispatcher reports a focus change, so a test can tell "never
  // called" apart from a false value.
  void SetFocusOnEditableField(bool editable) override { focus = editable; }
  // Each echo records its kind and the arrival time it was handed. SendRaw always passes 42, so
  // the focus and echo test expects "plain 42" and "shared 42". The frame and the message itself
  // are ignored.
  void EchoTestProcessMessage(CefRefPtr<CefFrame>, CefRefPtr<CefProcessMessage>,
                              int64_t arrival_time) override {
    echoes.push_back("plain " + std::to_string(arrival_time));
  }
  void EchoTestSharedMemoryMessage(CefRefPtr<CefFrame>, CefRefPtr<CefProcessMessage>,
                                   int64_t arrival_time) override {
    echoes.push_back("shared " + std::to_string(arrival_time));
  }
  // Always reports success and only counts calls. The TestExit test expects one clear per TestExit
  // and one more for ClearCache.
  bool ClearClipboard(bool) override {
    ++clipboard_clears;
    return true;
  }
  // Counts updater starts. The readiness test expects 1 only when the client is out of date and
  // autoupdate is permitted, otherwise 0.
  void UpdateClient() override { ++updates; }
  // Appends the exit code, so a test can check both that every window was closed exactly once per
  // quit and with which code.
  void CloseAllOnQuit(CefRefPtr<CefBrowser>, int exit_code) override {
    close_all.push_back(exit_code);
  }

  std::optional<bool> focus;
  Strings echoes;
  // Counters start at zero and are reset by hand inside the case loops that reuse the fixture.
  int clipboard_clears = 0;
  int updates = 0;
  std::vector<int> close_all;
};

using orvel_test::RecordingFacade;

// Hands the fixture's simulated browser to the blocked-process page logic. SetUp installs it and
// TearDown removes it again. A process scan that finds a blocked program shows up as a URL loaded
// in frame_.
class ActiveBrowser : public BlockedProcessPageHost {
 public:
  CefRefPtr<CefBrowser> GetActiveBrowser() override { return browser; }
  CefRefPtr<CefBrowser> browser;
};

// Arguments of a message, by type.
struct Arg {
  // kind picks which CefListValue setter Message uses for the entry. kDouble has no maker here and
  // would store number as a double.
  enum Kind { kNull, kBool, kInt, kDouble, kString } kind;
  std::string text;
  // Holds the int argument, or a bool encoded as 0/1. It is unused for strings and null.
  int number = 0;
};
// number stays 0; only text matters for a string argument.
Arg S(std::string text) { return {Arg::kString, std::move(text)}; }
Arg I(int number) { return {Arg::kInt, "", number}; }
// true becomes 1 and false becomes 0, and Message turns it back with number != 0.
Arg B(bool value) { return {Arg::kBool, "", value ? 1 : 0}; }
// A null entry, used to feed the dispatcher an argument of the wrong type, such as a null payload
// or a null exit code.
Arg N() { return {Arg::kNull, ""}; }

// Builds a message named name with one list entry per Arg, in order. For example {S("mode"),
// S("{}")} gives a two-entry list of strings. SetSize runs first so that every indexed setter
// writes inside the list.
CefRefPtr<CefProcessMessage> Message(const std::string& name, const std::vector<Arg>& args) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetSize(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    switch (args[i].kind) {
      case Arg::kNull: list->SetNull(i); break;
      case Arg::kBool: list->SetBool(i, args[i].number != 0); break;
      case Arg::kInt: list->SetInt(i, args[i].number); break;
      case Arg::kDouble: list->SetDouble(i, args[i].number); break;
      case Arg::kString: list->SetString(i, args[i].text); break;
    }
  }
  return message;
}

// Maps the Windows path onto the host file system of the simulated desktop and returns the whole
// file. The result is empty if the file cannot be opened. Tests compare it before and after a
// message to prove the file was or was not rewritten.
std::string ReadFile(const std::string& windows_path) {
  std::ifstream file(win_host::ToHostPath(windows_path));
  // The extra parentheses around the first iterator keep the declaration from parsing as a
  // function declaration.
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class DispatcherTest : public WinSimTest {
 protected:
  // Order matters: engine threads run before anything posts work, and the configuration file is
  // written before Init so that Init reads kConfigFile. Every test then starts permissive, with an
  // empty process list and the main frame at the testing service's page.
  void SetUp() override {
    WinSimTest::SetUp();
    cef_sim::StartEngineThreads();
    OrvelConfiguration::ResetInstanceForTesting();
    // The path of the configuration file the store reads. Tests read it back to see whether an
    // update rewrote it.
    config_path_ = GetConfigurationFilePath(false);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before Init reads it.
    std::ofstream(win_host::ToHostPath(config_path_)) << kConfigFile;
    ASSERT_EQ(OrvelConfiguration::Instance().Init(&facade_), 0);
    // Tests that need strict mode store false themselves. The mode test relies on this start to
    // check that asking for permissive again changes nothing.
    PermissiveModeFlag()->store(true);
    ProcessDetector::SetProcessList("");
    browser_ = cef_sim::SimBrowser::Create(7);
    frame_ = browser_->main_frame();
    // Send appends this URL as the sender address, so plain Send calls come from the testing
    // service's main frame and lockdown messages are applied.
    frame_->SetURL("https://www.orvelcorvane.com/app/");
    host_.browser = browser_;
    SetBlockedProcessPageHostForTesting(&host_);
  }
  // RunUntilIdle comes first so that tasks still posted from the test finish before the host,
  // process list, log appender and configuration they use are reset. Taking the appender's entries
  // leaves no buffered records for the next test.
  void TearDown() override {
    cef_sim::RunUntilIdle();
    SetBlockedProcessPageHostForTesting(nullptr);
    ProcessDetector::SetProcessList("");
    PermissiveModeFlag()->store(true);
    if (auto appender = LogProxyAppender::FindRootAppender()) {
      appender->SetBrowser(nullptr);
      appender->TakeEntries();
    }
    browser_->Close();
    OrvelConfiguration::ResetInstanceForTesting();
    cef_sim::StopEngineThreads();
    WinSimTest::TearDown();
  }

  // Sends from the main frame, with the sender address appended as the renderer would.
  bool Send(const std::string& name, const std::vector<Arg>& args = {}) {
    return SendFrom(frame_, name, args);
  }
  // As the renderer sends it: a message of the natives names the frame's page as its sender.
  bool SendFrom(CefRefPtr<cef_sim::SimFrame> frame, const std::string& name,
                const std::vector<Arg>& args = {}) {
    std::vector<Arg> sent = args;
    if (client::PageBridge::CarriesSenderAddress(name)) sent.push_back(S(frame->GetURL()));
    return SendRaw(frame, name, sent);
  }
  bool SendRaw(CefRefPtr<cef_sim::SimFrame> frame, const std::string& name,
               const std::vector<Arg>& args) {
    // The renderer is the source process and 42 is the arrival time the echo handlers record.
    // Running until idle afterwards makes the scripts, sent messages and page loads that the
    // dispatcher posted visible before the test checks them. The return value says whether the
    // dispatcher took the message.
    const bool answer = DispatchPageMessage(client_, browser_, frame, PID_RENDERER,
                                            Message(name, args), 42);
    cef_sim::RunUntilIdle();
    return answer;
  }

  Strings Scripts() const {
    Strings scripts;
    for (const cef_sim::ExecutedScript& script : frame_->executed_scripts()) {
      EXPECT_EQ(script.script_url, "");
      EXPECT_EQ(script.start_line, 0);
      scripts.push_back(script.code);
    }
    return scripts;
  }

  RecordingFacade facade_;
  RecordingClient client_;
  ActiveBrowser host_;
  CefRefPtr<cef_sim::SimBrowser> browser_;
  CefRefPtr<cef_sim::SimFrame> frame_;
  std::string config_path_;
};

// Each event name paired with the value the dispatcher should return. Some names answer false yet
// still act: the TestExit test shows TestExit clearing state. Names match case-sensitively, as
// READINESS_PASS shows.
TEST_F(DispatcherTest, EventAnswersFollowTheirNames) {
  struct Case {
    Strings args;
    bool answer;
  } cases[] = {
      {{"readiness_pass"}, true},
      {{"readiness_fail", "network"}, true},
      {{"ClearCache"}, false},
      {{"DoSendLogs"}, true},
      {{"TestExit"}, false},
      {{"processList", "{}"}, false},
      {{"mode", "{}"}, false},
      {{"somethingElse", "x"}, false},
      {{"READINESS_PASS"}, false},
      {{""}, false},
  };
  for (const Case& c : cases) {
    std::vector<Arg> args;
    for (const std::string& text : c.args) args.push_back(S(text));
    cef_sim::ScopedLogCapture log;
    EXPECT_EQ(Send("event", args), c.answer) << c.args[0];
    // Every event, even an unknown or empty name, is logged with its name before it is handled.
    EXPECT_TRUE(log.Contains("event_name:" + c.args[0])) << c.args[0];
  }
  cef_sim::ScopedLogCapture log;
  EXPECT_FALSE(Send("event", {S("another")}));
  EXPECT_TRUE(log.Contains("unrecognized event, name = another", 1));
  // None of these events should run a script in the page.
  EXPECT_TRUE(Scripts().empty());
}

// Near-misses of real names, such as a case variant or a name with a different letter case inside,
// and the empty name are not taken.
TEST_F(DispatcherTest, MessagesOutsideTheProtocolAreNotTaken) {
  for (const char* name : {"Quit", "EVENT", "GetOrvelconfiguration", "", "cefQueryMsg"}) {
    EXPECT_FALSE(Send(name, {S("x")})) << name;
  }
  cef_sim::ScopedLogCapture log;
  // With no arguments at all, the event has no name and is logged as such.
  EXPECT_FALSE(Send("event"));
  EXPECT_TRUE(log.Contains("event with no name", 1));
  // A name that is not a string reads as the empty name.
  EXPECT_FALSE(Send("event", {I(5), S("payload")}));
  // Nothing in this test may close the windows or send a message back to the renderer.
  EXPECT_TRUE(client_.close_all.empty());
  EXPECT_TRUE(frame_->sent_messages().empty());
}

// The answer goes back to the renderer as SetOrvelConfiguration, with the file's text exactly as
// written as its only argument, not a re-serialized copy.
TEST_F(DispatcherTest, ANewPageGetsTheConfigurationTextFromItsSender) {
  EXPECT_TRUE(Send("GetOrvelConfiguration"));
  const std::vector<cef_sim::SentProcessMessage> sent = frame_->sent_messages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, PID_RENDERER);
  EXPECT_EQ(sent[0].message->GetName().ToString(), "SetOrvelConfiguration");
  ASSERT_EQ(sent[0].message->GetArgumentList()->GetSize(), 1u);
  EXPECT_EQ(sent[0].message->GetArgumentList()->GetString(0).ToString(), kConfigFile);
}

// type_line is what the dispatcher logs about the first argument's value type. In these cases an
// int logs 3, a string 5 and null 1. Only an int is used as the exit code: the string "3" and null
// give 0, an extra argument after -1 is ignored, and no argument at all logs no type and gives 0.
TEST_F(DispatcherTest, QuitClosesEveryWindowWithTheExitCodeLoggedOnly) {
  struct Case {
    std::vector<Arg> args;
    const char* type_line;  // empty: none
    int exit_code;
  } cases[] = {
      {{}, "", 0},
      {{I(3)}, "Exit code type [3]", 3},
      {{S("3")}, "Exit code type [5]", 0},
      {{I(-1), S("more")}, "Exit code type [3]", -1},
      {{N()}, "Exit code type [1]", 0},
  };
  for (const Case& c : cases) {
    client_.close_all.clear();
    cef_sim::ScopedLogCapture log;
    // Every quit is taken and closes all windows exactly once with the chosen code.
    EXPECT_TRUE(Send("quit", c.args));
    EXPECT_TRUE(log.Contains("Quit message executing"));
    if (*c.type_line) {
      EXPECT_TRUE(log.Contains(c.type_line, 1)) << c.type_line;
    }
    EXPECT_TRUE(log.Contains("Exit code [" + std::to_string(c.exit_code) + "]"));
    EXPECT_TRUE(log.Contains("Quitting process ", 2));
    EXPECT_EQ(client_.close_all, std::vector<int>{c.exit_code}) << c.type_line;
  }
  client_.close_all.clear();
  cef_sim::ScopedLogCapture log;
  // A page event named quit also ends the test, always with code 0 and its own log line.
  EXPECT_TRUE(Send("event", {S("quit")}));
  EXPECT_TRUE(log.Contains("Received quit message from MARULO, exiting..."));
  EXPECT_EQ(client_.close_all, std::vector<int>{0});
}

// The details are applied to the configuration before the page hears SecurityDetailsBT with a null
// payload. The log names the parse but must not contain the payload's values.
TEST_F(DispatcherTest, SecurityDetailsApplyThenThePageHears) {
  cef_sim::ScopedLogCapture log;
  EXPECT_TRUE(Send("securityUpdate", {S(R"({"schoolName": "Elm", "secret": "hunter2"})")}));
  EXPECT_EQ(OrvelConfiguration::Instance().GetString("schoolName"), "Elm");
  EXPECT_EQ(Scripts(), Strings{"ORVEL.eventBridge.receiver.emit('SecurityDetailsBT', null);"});
  EXPECT_TRUE(log.Contains("Client handler parsing JSON: "));
  EXPECT_FALSE(log.Contains("hunter2"));
}

// The page must send exactly one argument. With none or two, the message is not taken at all; the
// sender address that Send appends is not counted.
TEST_F(DispatcherTest, SecurityDetailsThatDoNotParseChangeNothingAndAreNotConfirmed) {
  OrvelConfiguration::Instance().SetConfig("schoolName", "before");
  const std::vector<std::vector<Arg>> refused = {
      {}, {S("{}"), S("{}")},  // not exactly one argument: not taken
  };
  for (const auto& args : refused) EXPECT_FALSE(Send("securityUpdate", args));
  cef_sim::ScopedLogCapture log;
  // Truncated JSON, an empty string, null, an int and a JSON array are each taken but change
  // nothing: the earlier schoolName stays, no confirmation script runs, and no page text reaches
  // the log.
  for (const auto& args : std::vector<std::vector<Arg>>{
           {S(R"({"schoolName": "page-words", )")}, {S("")}, {N()}, {I(4)}, {S("[1]")}}) {
    EXPECT_TRUE(Send("securityUpdate", args));
  }
  EXPECT_EQ(OrvelConfiguration::Instance().GetString("schoolName"), "before");
  EXPECT_TRUE(Scripts().empty());
  EXPECT_FALSE(log.Contains("page-words"));
}

// The argument is ignored. The answer's content depends on the platform, so only the opening of
// the emit call and its closing are checked.
TEST_F(DispatcherTest, PlatformInformationIsAnsweredInOneScript) {
  EXPECT_TRUE(Send("sendPlatformInfo", {S("ignored")}));
  const Strings scripts = Scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_TRUE(scripts[0].starts_with(
      "ORVEL.eventBridge.receiver.emit('PlatformInfoResponse', JSON.stringify({\""))
      << scripts[0];
  EXPECT_TRUE(scripts[0].ends_with("}));"));
}

// One UpdateConfig event changes both the value in memory and the file on disk, and the page then
// hears UpdateConfigDone with an empty object. The payload values are not logged.
TEST_F(DispatcherTest, AConfigurationUpdateRewritesTheFileAndConfirms) {
  cef_sim::ScopedLogCapture log;
  EXPECT_TRUE(Send("event", {S("UpdateConfig"),
                             S(R"({"config": {"baseUrl": "https://new.example/app/"},)"
                               R"( "secret": "hunter2"})")}));
  EXPECT_EQ(OrvelConfiguration::Instance().GetString("baseUrl"), "https://new.example/app/");
  const std::string written = ReadFile(config_path_);
  EXPECT_NE(written.find("https://new.example/app/"), std::string::npos) << written;
  EXPECT_EQ(Scripts(), Strings{"ORVEL.eventBridge.receiver.emit('UpdateConfigDone', {});"});
  EXPECT_TRUE(log.Contains("Got update config JSON: "));
  EXPECT_FALSE(log.Contains("hunter2"));
}

// A missing payload, null, truncated JSON, and 5000 unmatched '[' characters are each taken yet
// leave the file byte for byte, baseUrl and the page unchanged.
TEST_F(DispatcherTest, AConfigurationUpdateThatDoesNotParseKeepsMemoryAndFile) {
  const std::string file_before = ReadFile(config_path_);
  const std::string base_before = OrvelConfiguration::Instance().GetString("baseUrl");
  cef_sim::ScopedLogCapture log;
  for (const std::vector<Arg>& args : std::vector<std::vector<Arg>>{
           {S("UpdateConfig")}, {S("UpdateConfig"), N()},
           {S("UpdateConfig"), S(R"({"config": {"baseUrl": "page-words")")},
           {S("UpdateConfig"), S(std::string(5000, '['))}}) {
    EXPECT_TRUE(Send("event", args));
  }
  EXPECT_EQ(ReadFile(config_path_), file_before);
  EXPECT_EQ(OrvelConfiguration::Instance().GetString("baseUrl"), base_before);
  EXPECT_TRUE(Scripts().empty());
  EXPECT_FALSE(log.Contains("page-words"));
}

TEST_F(DispatcherTest, LogsTravelToTheRendererBeforeThePageIsToldToDrainThem) {
  // Installs the proxy appender at the root. TakeEntries then drops records from earlier steps, so
  // only the two records below are buffered.
  SetUpRootAppender();
  std::shared_ptr<LogProxyAppender> appender = LogProxyAppender::FindRootAppender();
  ASSERT_TRUE(appender);
  appender->TakeEntries();
  LOG4CXX_INFO(MainLogger(), "first record");
  LOG4CXX_WARN(MainLogger(), "second record");
  Strings order;
  // The message observer and the script runner write into one list, so the test sees the relative
  // order of messages and scripts.
  frame_->SetMessageObserver([&](CefProcessId target, CefRefPtr<CefProcessMessage> message) {
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    order.push_back(message->GetName().ToString() + "(" + args->GetString(0).ToString() + ") to " +
                    (target == PID_RENDERER ? "renderer" : "browser"));
  });
  frame_->SetScriptRunner([&](const cef_sim::ExecutedScript& script) {
    order.push_back(script.code);
  });
  EXPECT_TRUE(Send("event", {S("SendLogs"), N()}));
  // Each buffered record goes to the renderer as AddLogAppender with its level as the first
  // argument, in logging order, before the page is told DoSendLogs. Afterwards the appender's
  // buffer is empty.
  EXPECT_EQ(order, (Strings{"AddLogAppender(info) to renderer", "AddLogAppender(warn) to renderer",
                            "ORVEL_native.emit({'event': 'DoSendLogs'});"}));
  EXPECT_TRUE(appender->TakeEntries().empty());
}

// out_of_date is true whenever the reason contains "client-out-of-date", even inside a longer
// sentence, and false for any other reason. The updater starts only when autoupdate is also
// permitted: the cases give 0, 0, 1 and 1 starts.
TEST_F(DispatcherTest, ReadinessFailureStartsTheUpdaterOnlyWhenOutOfDateAndAllowed) {
  struct Case {
    const char* reason;
    bool auto_update;
    bool out_of_date;
  } cases[] = {
      {"network down", true, false},
      {"the client-out-of-date check failed", false, true},
      {"the client-out-of-date check failed", true, true},
      {"client-out-of-date", true, true},
  };
  for (const Case& c : cases) {
    // The permission and the counter are set again for each case, since the fixture is shared by
    // the loop.
    OrvelConfiguration::Instance().SetPermission("autoupdate", c.auto_update);
    client_.updates = 0;
    cef_sim::ScopedLogCapture log;
    EXPECT_TRUE(Send("event", {S("readiness_fail"), S(c.reason)}));
    EXPECT_TRUE(log.Contains(std::string("Readiness Check Fail, reason = ") + c.reason, 1));
    EXPECT_EQ(log.Contains("Readiness Check Fail, client out of date", 2), c.out_of_date);
    EXPECT_EQ(client_.updates, c.out_of_date && c.auto_update ? 1 : 0) << c.reason;
  }
}

// TestExit answers false but still empties the list of allowed address prefixes and clears the
// clipboard once. ClearCache clears the clipboard again, which brings the count to 2.
TEST_F(DispatcherTest, TestExitEmptiesTheAddressListAndTheClipboard) {
  OrvelConfiguration::Instance().SetValidUrlPrefixes({"https://exam.example/"});
  EXPECT_FALSE(OrvelConfiguration::Instance().GetOwnValidUrlPrefixes().empty());
  cef_sim::ScopedLogCapture log;
  EXPECT_FALSE(Send("event", {S("TestExit")}));
  EXPECT_TRUE(log.Contains("Got test exit event, clearing cache"));
  EXPECT_TRUE(OrvelConfiguration::Instance().GetOwnValidUrlPrefixes().empty());
  EXPECT_EQ(client_.clipboard_clears, 1);
  EXPECT_FALSE(Send("event", {S("ClearCache")}));
  EXPECT_EQ(client_.clipboard_clears, 2);
}

// chat.exe shows a visible window and is blocked only in standard mode. Every mode event answers
// false; the effects are read from the capture-exclusion record and the pages loaded in the main
// frame.
TEST_F(DispatcherTest, ModeChangesSwitchCaptureExclusionAndScanOnceInStrictMode) {
  process_world::Add({4100, L"chat.exe", L"", process_world::Shows::kVisibleWindow});
  ASSERT_TRUE(ProcessDetector::SetProcessList(
      R"({"blocked":{"standardMode":{"names":["chat.exe"],"descriptions":[]}}})"));

  // Already permissive since SetUp, so nothing is switched and nothing is scanned.
  EXPECT_FALSE(Send("event", {S("mode"), S(R"({"permissive": true})")}));
  EXPECT_TRUE(facade_.capture_exclusion.empty()) << "unchanged: nothing";
  EXPECT_TRUE(frame_->loaded_urls().empty());

  // Going strict clears the flag, turns capture exclusion on once and runs one scan, which loads
  // the blocking page.
  EXPECT_FALSE(Send("event", {S("mode"), S(R"({"permissive": false})")}));
  EXPECT_FALSE(ReadFlag(PermissiveModeFlag()));
  EXPECT_EQ(facade_.capture_exclusion, std::vector<bool>{true});
  EXPECT_EQ(frame_->loaded_urls().size(), 1u) << "one strict-mode scan found chat.exe";

  // Strict again changes nothing. Permissive then turns exclusion off, and no second scan runs.
  EXPECT_FALSE(Send("event", {S("mode"), S(R"({"permissive": false})")}));
  EXPECT_FALSE(Send("event", {S("mode"), S(R"({"permissive": true})")}));
  EXPECT_EQ(facade_.capture_exclusion, (std::vector<bool>{true, false}));
  EXPECT_EQ(frame_->loaded_urls().size(), 1u) << "no further scan";
}

// Truncated text, a non-bool permissive value, an array and a bare false all leave the flag
// permissive and capture exclusion untouched. The page text is not logged.
TEST_F(DispatcherTest, AModeTextThatDoesNotParseKeepsTheMode) {
  cef_sim::ScopedLogCapture log;
  for (const char* text : {"{\"permissive\": \"page-words", "{\"permissive\": \"yes\"}", "[false]",
                           "false"}) {
    EXPECT_FALSE(Send("event", {S("mode"), S(text)})) << text;
    EXPECT_TRUE(ReadFlag(PermissiveModeFlag())) << text;
  }
  EXPECT_TRUE(facade_.capture_exclusion.empty());
  EXPECT_FALSE(log.Contains("page-words"));
}

// A list under "always" blocks chat.exe whatever its window. The list text is logged, one scan
// runs, and the main frame loads the blocking page as a base64 data URL.
TEST_F(DispatcherTest, AProcessListIsScannedOnceAndShowsTheBlockingPage) {
  process_world::Add({4100, L"chat.exe", L""});
  const std::string list = R"({"blocked":{"always":{"names":["chat.exe"],"descriptions":[]}}})";
  cef_sim::ScopedLogCapture log;
  EXPECT_FALSE(Send("event", {S("processList"), S(list)}));
  EXPECT_TRUE(log.Contains("processList: " + list));
  const Strings loaded = frame_->loaded_urls();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_TRUE(loaded[0].starts_with("data:text/html;base64,")) << loaded[0];
}

// The detector already holds a list blocking chat.exe. Malformed text and an array instead of an
// object must not replace it or post a scan.
TEST_F(DispatcherTest, AProcessListThatDoesNotParseKeepsTheListsAndScansNothing) {
  ASSERT_TRUE(ProcessDetector::SetProcessList(
      R"({"blocked":{"always":{"names":["chat.exe"],"descriptions":[]}}})"));
  process_world::Add({4100, L"chat.exe", L""});
  cef_sim::ScopedLogCapture log;
  EXPECT_FALSE(Send("event", {S("processList"), S(R"({"blocked": "page-words)")}));
  EXPECT_FALSE(Send("event", {S("processList"), S("[\"chat.exe\"]")}));
  EXPECT_TRUE(frame_->loaded_urls().empty()) << "no scan was posted";
  EXPECT_FALSE(log.Contains("page-words"));
  // DetectAlways is run on the file thread and still finds chat.exe from the earlier list.
  EXPECT_EQ(process_world::OnFileThread([] { return ProcessDetector::DetectAlways(); }),
            std::optional<std::string>("chat.exe"))
      << "the lists are those from before";
}

// A bool argument sets focus as sent; a string "true" counts as not editable. The two echo
// messages are passed to the client with their arrival time.
TEST_F(DispatcherTest, FocusAndEchoMessagesReachTheClientHandler) {
  EXPECT_TRUE(Send("ClientRenderer.FocusedNodeChanged", {B(true)}));
  EXPECT_EQ(client_.focus, std::optional<bool>(true));
  EXPECT_TRUE(Send("ClientRenderer.FocusedNodeChanged", {B(false)}));
  EXPECT_EQ(client_.focus, std::optional<bool>(false));
  EXPECT_TRUE(Send("ClientRenderer.FocusedNodeChanged", {S("true")}));
  EXPECT_EQ(client_.focus, std::optional<bool>(false)) << "not a bool: not editable";
  EXPECT_TRUE(Send("testSendProcessMessage"));
  EXPECT_TRUE(Send("testSendSMRProcessMessage"));
  EXPECT_EQ(client_.echoes, (Strings{"plain 42", "shared 42"}));
}

// A page's own frames at other origins (a partner's widget), a main frame that has left the
// testing service and one that shows the service's page over http: send what would loosen the
// lockdown or end the test; none of it is applied.
TEST_F(DispatcherTest, LockdownMessagesFromUntrustedFramesAreDropped) {
  // Strict mode, one allowed prefix, autoupdate permitted and chat.exe running: this state makes
  // any applied message visible in the checks after the loop.
  OrvelConfiguration& configuration = OrvelConfiguration::Instance();
  configuration.SetValidUrlPrefixes({"https://exam.example/"});
  configuration.SetPermission("autoupdate", true);
  PermissiveModeFlag()->store(false);
  process_world::Add({4100, L"chat.exe", L""});
  // Security details that would widen the lockdown: Alt-Tab and an outside address.
  const std::string wider = R"({"AllowAltTab": true, "validUrlPrefix": ["https://outside.example/"]})";
  const std::string process_list =
      R"({"blocked":{"always":{"names":["chat.exe"],"descriptions":[]}}})";

  // The partner frame has no URL until the loop sets one per case.
  CefRefPtr<cef_sim::SimFrame> partner = browser_->AddSubFrame("partner");
  CefRefPtr<cef_sim::SimFrame> own_widget = browser_->AddSubFrame("own");
  own_widget->SetURL("https://www.orvelcorvane.com/widget");
  // Never passed to RememberSystemPage, so unlike the system pages in later tests it is only a
  // data URL.
  const std::string unremembered_page = "data:text/html;base64,PGgxPk9LPC9oMT4=";
  struct Case {
    CefRefPtr<cef_sim::SimFrame> frame;
    std::string url;
    // The warning names the frame kind and only the scheme and host. Credentials such as user:pw
    // are never logged, and a data URL is named by its start.
    const char* sender;  // as the warning names it
  } cases[] = {
      {partner, "https://widgets.partner.example/embed",
       "a sub-frame at https://widgets.partner.example"},
      {partner, "https://user:pw@widgets.partner.example/embed",
       "a sub-frame at https://widgets.partner.example"},
      {own_widget, "https://www.orvelcorvane.com/widget",
       "a sub-frame at https://www.orvelcorvane.com"},
      {frame_, "https://widgets.partner.example/embed",
       "the main frame at https://widgets.partner.example"},
      {frame_, "https://www.orvelcorvane.com.partner.example/app/",
       "the main frame at https://www.orvelcorvane.com.partner.example"},
      {frame_, "http://user:pw@www.orvelcorvane.com/app/",
       "the main frame at http://www.orvelcorvane.com"},
      {frame_, unremembered_page, "the main frame at data:text"},
  };
  struct Sent {
    const char* message;
    std::vector<Arg> args;
    const char* named;  // as the warning names it
  };
  // Each message would change the lockdown or end the test. Events are named "event X" in the
  // warning and other messages "message X".
  const std::vector<Sent> sent = {
      {"event", {S("mode"), S(R"({"permissive":true})")}, "event mode"},
      {"securityUpdate", {S(wider)}, "message securityUpdate"},
      {"event", {S("UpdateConfig"), S(R"({"config": {"baseUrl": "https://outside.example/"}})")},
       "event UpdateConfig"},
      {"event", {S("processList"), S(process_list)}, "event processList"},
      {"event", {S("readiness_fail"), S("client-out-of-date")}, "event readiness_fail"},
      {"event", {S("TestExit")}, "event TestExit"},
      {"event", {S("quit")}, "event quit"},
      {"quit", {I(0)}, "message quit"},
  };
  const std::string file_before = ReadFile(config_path_);
  for (const Case& c : cases) {
    // Setting the URL first makes SendFrom append it as the sender address.
    c.frame->SetURL(c.url);
    for (const Sent& message : sent) {
      cef_sim::ScopedLogCapture log;
      // Each is refused with exactly one warning and never reaches event dispatch, whose log line
      // would name it.
      EXPECT_FALSE(SendFrom(c.frame, message.message, message.args)) << c.url;
      EXPECT_TRUE(log.Contains(std::string("Dropped page ") + message.named + " from " + c.sender +
                                   ": only the main frame of a trusted page changes the lockdown",
                               1))
          << c.url << " " << message.named;
      EXPECT_FALSE(log.Contains("user:pw")) << c.url;
      EXPECT_FALSE(log.Contains("event_name:")) << "never dispatched: " << message.named;
    }
  }
  // After all cases, the mode, capture exclusion, permissions, prefixes, baseUrl, file, windows,
  // updater, clipboard and page are as they were before.
  EXPECT_FALSE(ReadFlag(PermissiveModeFlag()));
  EXPECT_TRUE(facade_.capture_exclusion.empty());
  EXPECT_FALSE(OrvelConfiguration::GetPermission("AllowAltTab"));
  EXPECT_FALSE(configuration.IsUrlAllowed("https://outside.example/page"));
  EXPECT_EQ(configuration.GetOwnValidUrlPrefixes(), Strings{"https://exam.example/"})
      << "no TestExit";
  EXPECT_EQ(configuration.GetString("baseUrl"), "https://exam.example/app/");
  EXPECT_EQ(ReadFile(config_path_), file_before);
  EXPECT_TRUE(client_.close_all.empty());
  EXPECT_EQ(client_.updates, 0);
  EXPECT_EQ(client_.clipboard_clears, 0);
  EXPECT_TRUE(frame_->loaded_urls().empty()) << "no process list was scanned";
  EXPECT_TRUE(Scripts().empty());

  // The same messages from the testing service's main frame are applied.
  frame_->SetURL("https://CDN-APP-3.orvelcorvane.com/app/");
  // The mode event answers false even when applied. The flag becomes permissive and exclusion is
  // turned off once.
  EXPECT_FALSE(SendFrom(frame_, "event", {S("mode"), S(R"({"permissive":true})")}));
  EXPECT_TRUE(SendFrom(frame_, "securityUpdate", {S(wider)}));
  EXPECT_TRUE(ReadFlag(PermissiveModeFlag()));
  EXPECT_EQ(facade_.capture_exclusion, std::vector<bool>{false});
  EXPECT_TRUE(OrvelConfiguration::GetPermission("AllowAltTab"));
  EXPECT_TRUE(configuration.IsUrlAllowed("https://outside.example/page"));
  EXPECT_FALSE(SendFrom(frame_, "event", {S("TestExit")}));
  EXPECT_TRUE(configuration.GetOwnValidUrlPrefixes().empty());
  EXPECT_EQ(client_.clipboard_clears, 1);
  // Quit is taken and closes with code 0.
  EXPECT_TRUE(SendFrom(frame_, "quit", {I(0)}));
  EXPECT_EQ(client_.close_all, std::vector<int>{0});
}

// A message is judged by the page that sent it, whatever the main frame shows by the time it is
// read: a partner's page's requests still in flight after the testing service's page (or a system
// page) took the main frame are dropped, and the reverse is applied.
TEST_F(DispatcherTest, AMessageIsJudgedByThePageThatSentItNotByTheFrameNow) {
  PermissiveModeFlag()->store(false);
  const std::string partner = "https://widgets.partner.example/top.html";
  const std::string system_page = "data:text/html;base64,PHA+bmV0d29yazwvcD4=";
  // Remembering the data URL makes it count as a system page when it is named as the sender.
  client::RememberSystemPage(system_page);
  const std::string wider =
      R"({"AllowAltTab": true, "validUrlPrefix": ["https://outside.example/"]})";
  // Whatever the frame shows now, SendRaw names the partner's page as the sender, so all three
  // messages are dropped and the warning names the partner's origin.
  for (const std::string& now_shown : {std::string("https://www.orvelcorvane.com/app/next.html"),
                                       system_page}) {
    frame_->SetURL(now_shown);
    cef_sim::ScopedLogCapture log;
    EXPECT_FALSE(SendRaw(frame_, "event", {S("mode"), S(R"({"permissive":true})"), S(partner)}));
    EXPECT_FALSE(SendRaw(frame_, "securityUpdate", {S(wider), S(partner)}));
    EXPECT_FALSE(SendRaw(frame_, "quit", {I(0), S(partner)}));
    for (const char* named : {"event mode", "message securityUpdate", "message quit"}) {
      EXPECT_TRUE(log.Contains(std::string("Dropped page ") + named +
                                   " from the main frame at https://widgets.partner.example: only "
                                   "the main frame of a trusted page changes the lockdown",
                               1))
          << named << " " << now_shown.substr(0, 30);
    }
  }
  EXPECT_FALSE(ReadFlag(PermissiveModeFlag()));
  EXPECT_FALSE(OrvelConfiguration::GetPermission("AllowAltTab"));
  EXPECT_TRUE(client_.close_all.empty());
  EXPECT_TRUE(Scripts().empty());

  // The testing service's page, or a system page, read after the partner took the main frame.
  frame_->SetURL(partner);
  // The reverse: the frame now shows the partner, but the message names the service's page, so
  // permissive mode is applied. Quit naming the remembered system page then closes the windows.
  EXPECT_FALSE(SendRaw(frame_, "event",
                       {S("mode"), S(R"({"permissive":true})"),
                        S("https://www.orvelcorvane.com/app/")}));
  EXPECT_TRUE(ReadFlag(PermissiveModeFlag()));
  EXPECT_TRUE(SendRaw(frame_, "quit", {I(0), S(system_page)}));
  EXPECT_EQ(client_.close_all, std::vector<int>{0});
}

// A message of the natives that names no sending page, or one that is no address, is dropped
// with a warning that does not repeat it; what only reads too, since the natives always name one.
TEST_F(DispatcherTest, AMessageWithoutAWellFormedSenderIsDropped) {
  PermissiveModeFlag()->store(false);
  // The service's prefix plus kMaxSenderAddressLength characters is always longer than the limit.
  const std::string too_long =
      "https://www.orvelcorvane.com/" + std::string(client::kMaxSenderAddressLength, 'a');
  struct Case {
    std::vector<Arg> sender;  // after the page's own arguments
    const char* fault;  // as the warning names it
  } cases[] = {
      // The page's last argument read as the address: dropped, by one fault or the other.
      {{}, ""},
      {{N()}, "it names no sending page"},
      {{I(1)}, "it names no sending page"},
      {{S("")}, "its sending page's address is malformed"},
      {{S("page-words without a scheme")}, "its sending page's address is malformed"},
      {{S("https://")}, "its sending page's address is malformed"},
      {{S(too_long)}, "its sending page's address is malformed"},
  };
  struct Sent {
    const char* message;
    std::vector<Arg> args;
  } sent[] = {
      {"event", {S("mode"), S(R"({"permissive":true})")}},
      {"securityUpdate", {S(R"({"AllowAltTab": true})")}},
      {"quit", {I(0)}},
      {"sendPlatformInfo", {}},
      {"event", {S("SendLogs"), N()}},
  };
  for (const Case& c : cases) {
    for (const Sent& message : sent) {
      std::vector<Arg> args = message.args;
      // The sender argument goes after the page's own arguments, where the renderer puts the
      // address.
      args.insert(args.end(), c.sender.begin(), c.sender.end());
      cef_sim::ScopedLogCapture log;
      EXPECT_FALSE(SendRaw(frame_, message.message, args)) << message.message << " " << c.fault;
      // With no usable address, the warning names only the main frame. sendPlatformInfo and
      // SendLogs, taken from any frame elsewhere, are dropped here too.
      EXPECT_TRUE(log.Contains(std::string("Dropped page message ") + message.message +
                                   " from the main frame: " + c.fault,
                               1))
          << message.message << " " << c.fault;
      EXPECT_FALSE(log.Contains("page-words"));
      EXPECT_FALSE(log.Contains("event_name:")) << "never dispatched";
    }
  }
  EXPECT_FALSE(ReadFlag(PermissiveModeFlag()));
  EXPECT_FALSE(OrvelConfiguration::GetPermission("AllowAltTab"));
  EXPECT_TRUE(client_.close_all.empty());
  EXPECT_TRUE(Scripts().empty());
}

// The OK button of a system page quits from the main frame that shows it.
TEST_F(DispatcherTest, ASystemPageInTheMainFrameQuits) {
  // Remembered as a system page, so its quit from the main frame is applied.
  const std::string page = "data:text/html;base64,PHA+YmxvY2tlZDwvcD4=";
  client::RememberSystemPage(page);
  frame_->SetURL(page);
  EXPECT_TRUE(Send("quit", {I(0)}));
  EXPECT_EQ(client_.close_all, std::vector<int>{0});

  CefRefPtr<cef_sim::SimFrame> sub_frame = browser_->AddSubFrame("framed");
  sub_frame->SetURL(page);
  cef_sim::ScopedLogCapture log;
  // The same page in a sub-frame is refused and the windows stay open.
  EXPECT_FALSE(SendFrom(sub_frame, "quit", {I(0)}));
  EXPECT_TRUE(log.Contains("Dropped page message quit from a sub-frame at data:text", 1));
  EXPECT_EQ(client_.close_all, std::vector<int>{0}) << "a system page framed by another: dropped";
}

// What only reads is answered for every frame, in the main frame as before.
TEST_F(DispatcherTest, ReadOnlyMessagesAreTakenFromEveryFrame) {
  // The partner sub-frame's read-only messages are all taken without a warning. The answers still
  // land in the main frame: two scripts, one configuration message and the focus change.
  CefRefPtr<cef_sim::SimFrame> partner = browser_->AddSubFrame("partner");
  partner->SetURL("https://widgets.partner.example/embed");
  cef_sim::ScopedLogCapture log;
  EXPECT_TRUE(SendFrom(partner, "sendPlatformInfo"));
  EXPECT_TRUE(SendFrom(partner, "event", {S("SendLogs"), N()}));
  EXPECT_TRUE(SendFrom(partner, "event", {S("readiness_pass")}));
  EXPECT_TRUE(SendFrom(partner, "GetOrvelConfiguration"));
  EXPECT_TRUE(SendFrom(partner, "ClientRenderer.FocusedNodeChanged", {B(true)}));
  EXPECT_FALSE(log.Contains("Dropped page"));
  const Strings scripts = Scripts();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_TRUE(scripts[0].starts_with("ORVEL.eventBridge.receiver.emit('PlatformInfoResponse'"));
  EXPECT_EQ(scripts[1], "ORVEL_native.emit({'event': 'DoSendLogs'});");
  EXPECT_EQ(frame_->sent_messages().size(), 1u) << "the configuration for a new page";
  EXPECT_EQ(client_.focus, std::optional<bool>(true));
}

// Records each URL it is asked to update from and returns the preset result. Run always reports a
// process failure.
class FakeUpdater : public Updater {
 public:
  int Update(const std::string& url) override {
    urls.push_back(url);
    return result;
  }
  int Run() override { return UPDATER_PROCESS_FAILED; }
  int result = UPDATER_STARTED;
  Strings urls;
};

// The updater is asked once for the configured updateFile URL. When it starts, no page loads and
// the window is captioned once. On failure, the main frame loads baseUrl with a network-error
// fragment, and both download failures share one fragment.
TEST_F(DispatcherTest, TheUpdaterOutcomeIsShownInTheFirstBrowser) {
  OrvelConfiguration::Instance().SetConfig("updateFile", "https://exam.example/update.json");
  struct Case {
    int result;
    const char* loaded;  // empty: the window is shown with its caption instead
  } cases[] = {
      {UPDATER_STARTED, ""},
      {UPDATER_DOWNLOAD_FAILED, "https://exam.example/app/#network-error/upgrade_download_failed"},
      {UPDATER_DOWNLOAD_INCOMPLETE,
       "https://exam.example/app/#network-error/upgrade_download_failed"},
      {UPDATER_PROCESS_FAILED, "https://exam.example/app/#network-error/upgrade_process_failed"},
  };
  for (const Case& c : cases) {
    // Pages loaded by the previous case are cleared so each case sees only its own load.
    frame_->ClearRecords();
    facade_.captioned = 0;
    FakeUpdater updater;
    updater.result = c.result;
    cef_sim::ScopedLogCapture log;
    client::RunUpdateStep(&updater, browser_);
    EXPECT_EQ(updater.urls, Strings{"https://exam.example/update.json"});
    if (*c.loaded) {
      EXPECT_EQ(frame_->loaded_urls(), Strings{c.loaded});
      EXPECT_EQ(facade_.captioned, 0);
    } else {
      EXPECT_TRUE(frame_->loaded_urls().empty());
      EXPECT_EQ(facade_.captioned, 1);
      EXPECT_TRUE(log.Contains("Update Initiated - Setting Externally Closable State"));
    }
  }
  FakeUpdater updater;
  // Without a browser the step does nothing, not even asking the updater.
  client::RunUpdateStep(&updater, nullptr);
  EXPECT_TRUE(updater.urls.empty()) << "no browser yet: nothing";
}

}  // namespace
