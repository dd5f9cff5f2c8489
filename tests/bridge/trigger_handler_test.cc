// The renderer's natives on real V8: the page script registered with the TriggerHandler, page
// calls becoming process messages through the main frame, configuration updates, page events and
// the renderer's log records reaching the page.
#include <gtest/gtest.h>

#include <log4cxx/logger.h>

#include <sstream>

#include "bridge/trigger_handler.h"
#include "common/page_bridge.h"
#include "config/log_proxy_appender.h"
#include "config/log_setup.h"
#include "config/orvel_configuration.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/sim_browser.h"
#include "tests/bridge/bridge_test_support.h"

namespace orvel_test {
namespace {

using client::PageBridge;
using Strings = std::vector<std::string>;

// "int:1", "double:7.5", "string:'x'", "bool:true", "null", "list[...]".
std::string DescribeEntry(CefRefPtr<CefListValue> list, size_t index) {
  // Describes one list entry by its type, recursing into nested lists. For example, a list holding
  // true and null gives "list[bool:true,null]".
  switch (list->GetType(index)) {
    case VTYPE_NULL: return "null";
    case VTYPE_BOOL: return list->GetBool(index) ? "bool:true" : "bool:false";
    case VTYPE_INT: return "int:" + std::to_string(list->GetInt(index));
    case VTYPE_DOUBLE: {
      std::ostringstream out;
      // With 17 significant digits and the default format, 7.5 prints as "7.5" and 3e9 as
      // "3000000000", so the expected texts show the exact value carried.
      out.precision(17);
      out << list->GetDouble(index);
      return "double:" + out.str();
    }
    case VTYPE_STRING: return "string:'" + list->GetString(index).ToString() + "'";
    case VTYPE_LIST: {
      CefRefPtr<CefListValue> inner = list->GetList(index);
      std::string text = "list[";
      for (size_t i = 0; i < inner->GetSize(); ++i) {
        text += (i ? "," : "") + DescribeEntry(inner, i);
      }
      return text + "]";
    }
    // Any other type, such as a dictionary, is shown as "other".
    default: return "other";
  }
}

// "name(arg,arg)" of a sent message, the page's arguments only: a message to the browser ends
// with the address of the page that sent it, which must be `sender` (else the text says so).
std::string DescribeMessage(const cef_sim::SentProcessMessage& sent, const std::string& sender) {
  // For a message to the browser, the last argument is dropped when it is a string equal to
  // `sender`. Otherwise a note is added to the tail, so a wrong or absent address makes the
  // comparison fail. For example, event('SendLogs', null, url) gives
  // "event(string:'SendLogs',null)".
  CefRefPtr<CefListValue> arguments = sent.message->GetArgumentList();
  size_t count = arguments->GetSize();
  // Messages to the renderer keep all their arguments and say where they went.
  std::string tail = sent.target == PID_BROWSER ? ")" : ") to the renderer";
  if (sent.target == PID_BROWSER) {
    if (count > 0 && arguments->GetType(count - 1) == VTYPE_STRING &&
        arguments->GetString(count - 1).ToString() == sender) {
      --count;
    } else {
      tail += " without the sender's address " + sender;
    }
  }
  std::string text = sent.message->GetName().ToString() + "(";
  for (size_t i = 0; i < count; ++i) {
    text += (i ? "," : "") + DescribeEntry(arguments, i);
  }
  return text + tail;
}

// Each test runs in a renderer process with the root appenders reset, a TriggerHandler set up, and
// a main-frame page that has run kFakeTestingApp. "schoolName" is set to "before" as the baseline
// that later tests check has not changed.
class TriggerHandlerTest : public v8_test::V8Test {
 protected:
  void SetUp() override {
    cef_sim::EngineThreadsOptions options;
    options.renderer_process = true;
    ASSERT_TRUE(cef_sim::StartEngineThreads(options));
    log4cxx::Logger::getRootLogger()->removeAllAppenders();
    // The root appender is set up again after the leftovers are cleared.
    // LogProxyAppender::AddLogEntry then feeds records that the DoSendLogs tests read.
    SetUpRootAppender();
    handler_ = new TriggerHandler;
    handler_->setup();
    browser_ = cef_sim::SimBrowser::Create(1);
    frame_ = browser_->main_frame();
    frame_->SetURL("https://exam.example.org/test/index.html");
    page_ = NewPage(browser_, frame_);
    ASSERT_TRUE(page_);
    // kFakeTestingApp provides ORVEL.eventBridge.receiver, whose recorded events are what Events()
    // reads.
    ASSERT_EQ(Run(kFakeTestingApp), "undefined");
    OrvelConfiguration::Instance().SetConfig("schoolName", "before");
  }
  void TearDown() override {
    log4cxx::Logger::getRootLogger()->removeAllAppenders();
    browser_->Close();
    V8Test::TearDown();
    cef_sim::StopEngineThreads();
  }

  // A page whose frame runs its scripts in V8, as the renderer does.
  static CefRefPtr<CefV8Context> NewPage(CefRefPtr<CefBrowser> browser,
                                         CefRefPtr<cef_sim::SimFrame> frame) {
    // The frame may be null: the context then has no frame and no script runner, which the test
    // without a browser uses.
    cef_sim::V8ContextSetup setup;
    setup.browser = browser;
    setup.frame = frame;
    setup.url = "https://exam.example.org/test/index.html";
    CefRefPtr<CefV8Context> context = cef_sim::CreateV8Context(setup);
    if (frame) {
      frame->SetV8Context(context);
      frame->SetScriptRunner([context](const cef_sim::ExecutedScript& script) {
        cef_sim::RunV8Script(context, script.code, script.script_url, script.start_line);
      });
    }
    return context;
  }

  using V8Test::Run;
  std::string Run(const std::string& code) { return V8Test::Run(page_, code); }
  // The events the fake receiver recorded, in the JSON form that Run returns.
  std::string Events() { return Run("ORVEL.eventBridge.receiver.events"); }
  // Describes each message sent through the main frame, with the frame's own URL as the sender
  // address every message to the browser must end with.
  Strings Messages() {
    Strings texts;
    for (const auto& sent : frame_->sent_messages())
      texts.push_back(DescribeMessage(sent, frame_->GetURL()));
    return texts;
  }

  CefRefPtr<TriggerHandler> handler_;
  CefRefPtr<cef_sim::SimBrowser> browser_;
  CefRefPtr<cef_sim::SimFrame> frame_;
  CefRefPtr<CefV8Context> page_;
};

// Each call gives exactly one message through the main frame. A payload that is absent becomes
// null, and ComputerDetailsRequest becomes sendPlatformInfo with no arguments. Values that cannot
// be carried, such as a Date or {}, become null, and 4294967295 exceeds the int range, so it is
// carried as a double.
TEST_F(TriggerHandlerTest, PageCallsBecomeProcessMessagesThroughTheMainFrame) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"ORVEL_native.emit({event: 'SendLogs'})", "event(string:'SendLogs',null)"},
      {"ORVEL_native.emit({event: 'readiness_fail', payload: 'client-out-of-date'})",
       "event(string:'readiness_fail',string:'client-out-of-date')"},
      {"ORVEL_native.emit({event: 'mode', payload: '{\"permissive\":false}'})",
       "event(string:'mode',string:'{\"permissive\":false}')"},
      {"ORVEL_native.emit({event: 'ComputerDetailsRequest'})", "sendPlatformInfo()"},
      // The page script always hands its one parameter on, undefined included.
      {"ORVEL_native.quit()", "quit(null)"},
      {"ORVEL_native.quit(3)", "quit(int:3)"},
      {"ORVEL_native.quit(-1)", "quit(int:-1)"},
      {"ORVEL_native.quit(7.5)", "quit(double:7.5)"},
      // Unsigned integers above the int range travel as doubles, not wrapped.
      {"ORVEL_native.quit(3e9)", "quit(double:3000000000)"},
      {"ORVEL_native.quit(true)", "quit(bool:true)"},
      {"ORVEL_native.quit(new Date(0))", "quit(null)"},
      {"ORVEL_native.quit([1, 'a', [true, null], {}, 4294967295, new Date(0)])",
       "quit(list[int:1,string:'a',list[bool:true,null],null,double:4294967295,null])"},
  };
  for (const Case& c : cases) {
    // Records are cleared for each case so that Messages() holds only that script's message.
    frame_->ClearRecords();
    Run(c.script);
    EXPECT_EQ(Messages(), Strings{c.message}) << c.script;
  }
}

// The browser tells the frames apart by the frame a message travels through, and the pages by the
// address each message names: a framed page's calls go through its own frame, never the main
// frame, and name its own document, never an address the page passed.
TEST_F(TriggerHandlerTest, ASubFramesCallsTravelThroughItsOwnFrame) {
  // A sub-frame from another origin gets its own context with the testing app.
  CefRefPtr<cef_sim::SimFrame> partner = browser_->AddSubFrame("partner");
  partner->SetURL("https://widgets.partner.example/embed");
  CefRefPtr<CefV8Context> framed = NewPage(browser_, partner);
  ASSERT_TRUE(framed);
  ASSERT_EQ(V8Test::Run(framed, kFakeTestingApp), "undefined");
  // Whatever the page passes, the last argument is the address of its own document.
  V8Test::Run(framed, "ORVEL_native.emit({event: 'mode', payload: '{\"permissive\":true}'});"
                      "ORVEL_native.emit({event: 'SecurityDetails', payload: '{}'});"
                      "ORVEL_native.emit({event: 'ComputerDetailsRequest'});"
                      "ORVEL_native.emit({event: 'TestExit'});"
                      "ORVEL_native.quit(0);"
                      "ORVEL_native.emit("
                      "    {event: 'quit', payload: 'https://www.orvelcorvane.com/'});");
  // Each message is described with the partner's address as the expected sender. The emitted
  // 'quit' event keeps the address the page passed as its payload, and the sender address still
  // names the partner document.
  Strings through_partner;
  for (const auto& sent : partner->sent_messages())
    through_partner.push_back(DescribeMessage(sent, "https://widgets.partner.example/embed"));
  EXPECT_EQ(through_partner,
            (Strings{"event(string:'mode',string:'{\"permissive\":true}')",
                     "securityUpdate(string:'{}')", "sendPlatformInfo()",
                     "event(string:'TestExit',null)", "quit(int:0)",
                     "event(string:'quit',string:'https://www.orvelcorvane.com/')"}));
  // The main frame carries none of the sub-frame's messages.
  EXPECT_TRUE(Messages().empty()) << "nothing through the main frame";
}

TEST_F(TriggerHandlerTest, ArgumentsThatCannotBeCarriedAreLoggedByKind) {
  cef_sim::ScopedLogCapture log;
  Run("ORVEL_native.quit(new Date(0))");
  // A Date passed directly is refused, and the log names its index and its kind, "date", at error
  // level.
  EXPECT_TRUE(log.Contains("failed to xfer argument 0 = date", cef_logging::LOGGING_ERROR));
  log.Clear();
  // Inside an array the element stays null and nothing is logged for the argument.
  Run("ORVEL_native.quit([{}])");
  EXPECT_FALSE(log.Contains("failed to xfer"));
}

// A non-string event name raises "Invalid method arguments" in the page. The log names the
// argument count and each argument, shown as "?" when it is not a string and by its text when it
// is.
TEST_F(TriggerHandlerTest, RefusedArgumentsRaiseTheScriptErrorAndSendNothing) {
  cef_sim::ScopedLogCapture log;
  EXPECT_EQ(Run("try { ORVEL_native.emit({event: 7, payload: 'x'}); 'no error' }"
                " catch (e) { e.message }"),
            "\"Invalid method arguments\"");
  EXPECT_TRUE(log.Contains("Cannot understand this onEvent call with 2 arguments",
                           cef_logging::LOGGING_ERROR));
  EXPECT_TRUE(log.Contains("arg[0]?"));
  EXPECT_TRUE(log.Contains("arg[1]x"));
  // A uint event name is a number, not a string.
  EXPECT_EQ(Run("try { ORVEL_native.emit({event: 3e9}); 'no error' } catch (e) { e.message }"),
            "\"Invalid method arguments\"");
  // A SecurityDetails payload that is not a string is refused in the same way.
  EXPECT_EQ(Run("try { ORVEL_native.emit({event: 'SecurityDetails', payload: 5}); 'no error' }"
                " catch (e) { e.message }"),
            "\"Invalid method arguments\"");
  EXPECT_TRUE(Messages().empty());
  // parseSecurityDetails raised before the page's own event.
  EXPECT_EQ(Events(), "[]");
}

TEST_F(TriggerHandlerTest, DirectCallsWithOtherCountsOrNamesAreRefused) {
  // The context is entered because Execute is called here directly, not from a script.
  ASSERT_TRUE(page_->Enter());
  struct Case {
    const char* name;
    CefV8ValueList arguments;
  } cases[] = {
      {"onEvent", {}},
      {"onEvent", {CefV8Value::CreateString("a"), CefV8Value::CreateNull(),
                   CefV8Value::CreateNull()}},
      {"parseSecurityDetails", {}},
      {"parseSecurityDetails", {CefV8Value::CreateString("{}"), CefV8Value::CreateString("{}")}},
      {"parseSecurityDetails", {CefV8Value::CreateNull()}},
      {"unknownNative", {CefV8Value::CreateString("x")}},
  };
  // Wrong counts, a null security text and an unknown name are all reported as handled (true).
  // Each sets kInvalidArguments as the exception and leaves the return value empty.
  for (const Case& c : cases) {
    CefRefPtr<CefV8Value> retval;
    CefString exception;
    EXPECT_TRUE(handler_->Execute(c.name, nullptr, c.arguments, retval, exception)) << c.name;
    EXPECT_EQ(exception.ToString(), PageBridge::kInvalidArguments) << c.name;
    EXPECT_FALSE(retval);
  }
  EXPECT_TRUE(Messages().empty());
  // The native itself without arguments: an empty argument list.
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  // Through Execute with an empty list, quit carries no argument at all, whereas the page script's
  // quit() carries null.
  EXPECT_TRUE(handler_->Execute("quit", nullptr, {}, retval, exception));
  EXPECT_TRUE(exception.empty());
  // The context is exited before the messages are read.
  page_->Exit();
  EXPECT_EQ(Messages(), Strings{"quit()"});
}

TEST_F(TriggerHandlerTest, OnEventWithTheNameAloneCarriesOneArgument) {
  cef_sim::ScopedLogCapture log;
  ASSERT_TRUE(page_->Enter());
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  EXPECT_TRUE(handler_->Execute("onEvent", nullptr, {CefV8Value::CreateString("UpdateConfig")},
                                retval, exception));
  page_->Exit();
  EXPECT_TRUE(exception.empty());
  // With only the name, the message carries one argument, with no null payload added.
  EXPECT_EQ(Messages(), Strings{"event(string:'UpdateConfig')"});
  // The empty text went to the configuration, which refused it and kept its values.
  EXPECT_TRUE(log.Contains("Updating JSON Config from bridge with: "));
  EXPECT_TRUE(log.Contains("configuration text from the page not applied"));
  EXPECT_EQ(OrvelConfiguration::Instance().GetString("schoolName"), "before");
}

TEST_F(TriggerHandlerTest, SecurityDetailsUpdateTheRendererThenTravel) {
  std::string school_when_sent;
  // The observer runs at the moment of sending and records "schoolName" then, which shows whether
  // the update was applied before the message left.
  frame_->SetMessageObserver([&](CefProcessId, CefRefPtr<CefProcessMessage>) {
    school_when_sent = OrvelConfiguration::Instance().GetString("schoolName");
  });
  EXPECT_EQ(
      Run("ORVEL_native.emit({event: 'SecurityDetails', payload: '{\"schoolName\":\"Elm\"}'})"),
      "undefined");
  EXPECT_EQ(Messages(), Strings{"securityUpdate(string:'{\"schoolName\":\"Elm\"}')"});
  EXPECT_EQ(school_when_sent, "Elm");
  // After sending, the page receives the SecurityDetailsUIT event with a null argument.
  EXPECT_EQ(Events(), "[[\"SecurityDetailsUIT\",null]]");
}

TEST_F(TriggerHandlerTest, ConfigurationUpdatesApplyBeforeTheEventTravels) {
  std::string school_when_sent;
  frame_->SetMessageObserver([&](CefProcessId, CefRefPtr<CefProcessMessage>) {
    school_when_sent = OrvelConfiguration::Instance().GetString("schoolName");
  });
  Run("ORVEL_native.emit({event: 'UpdateConfig', payload: '{\"schoolName\":\"Oak\"}'})");
  EXPECT_EQ(Messages(),
            Strings{"event(string:'UpdateConfig',string:'{\"schoolName\":\"Oak\"}')"});
  // Here too the configuration holds "Oak" before the message is sent.
  EXPECT_EQ(school_when_sent, "Oak");
}

// For each malformed or absent text, the script completes without an exception, the message is
// still sent and "schoolName" keeps "before".
TEST_F(TriggerHandlerTest, AMalformedConfigurationTextChangesNothingAndEndsNothing) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"ORVEL_native.emit({event: 'UpdateConfig'})", "event(string:'UpdateConfig',null)"},
      {"ORVEL_native.emit({event: 'UpdateConfig', payload: '{\"schoolName\": '})",
       "event(string:'UpdateConfig',string:'{\"schoolName\": ')"},
      {"ORVEL_native.emit({event: 'SecurityDetails', payload: '[1]'})",
       "securityUpdate(string:'[1]')"},
      {"ORVEL_native.emit({event: 'SecurityDetails', payload: ''})", "securityUpdate(string:'')"},
  };
  for (const Case& c : cases) {
    frame_->ClearRecords();
    // RunV8Script is used directly to get the ok flag and the exception text.
    cef_sim::V8ScriptResult result = cef_sim::RunV8Script(page_, c.script);
    EXPECT_TRUE(result.ok) << c.script << ": " << result.exception;
    EXPECT_EQ(Messages(), Strings{c.message}) << c.script;
    EXPECT_EQ(OrvelConfiguration::Instance().GetString("schoolName"), "before") << c.script;
  }
}

TEST_F(TriggerHandlerTest, ConfigurationTextsAreLoggedMasked) {
  cef_sim::ScopedLogCapture log;
  Run("ORVEL_native.emit({event: 'UpdateConfig', payload: '{\"secret\":\"hunter2\"}'})");
  EXPECT_TRUE(log.Contains("Updating JSON Config from bridge with: "));
  EXPECT_FALSE(log.Contains("hunter2"));
  // A text that does not parse is logged by its size only, in both the bridge and the store.
  Run("ORVEL_native.emit({event: 'UpdateConfig', payload: '{\"note\": \"page-words\", '})");
  // The payload `{"note": "page-words", ` is 23 characters, so only that size is logged and none
  // of its contents.
  EXPECT_TRUE(log.Contains("Updating JSON Config from bridge with: (23 bytes that are not JSON)"));
  EXPECT_FALSE(log.Contains("page-words"));
}

TEST_F(TriggerHandlerTest, BounceEmitsThePageEventInTheMainFrame) {
  struct Case {
    const char* script;
    const char* events;
  } cases[] = {
      {"ORVEL_native.bounce('echo me')", "[[\"bounce\",\"echo me\"]]"},
      {"ORVEL_native.bounce('it\\'s')", "[[\"bounce\",\"it's\"]]"},
      {"ORVEL_native.bounce('')", "[[\"bounce\",\"<undefined>\"]]"},
      {"ORVEL_native.bounce(5)", "[[\"bounce\",\"<undefined>\"]]"},
  };
  for (const Case& c : cases) {
    // The receiver's events are reset for each case so that Events() shows only this bounce.
    Run("ORVEL.eventBridge.receiver.events = [];");
    frame_->ClearRecords();
    Run(c.script);
    EXPECT_EQ(Events(), c.events) << c.script;
    ASSERT_EQ(frame_->executed_scripts().size(), 1u);
    EXPECT_EQ(frame_->executed_scripts()[0].script_url,
              "https://exam.example.org/test/index.html");
    EXPECT_EQ(frame_->executed_scripts()[0].start_line, 0);
    EXPECT_TRUE(Messages().empty());
  }
}

// In a context with no browser or frame, every native returns without raising an error.
TEST_F(TriggerHandlerTest, WithoutABrowserNativesDoNothing) {
  CefRefPtr<CefV8Context> detached = NewPage(nullptr, nullptr);
  ASSERT_TRUE(detached);
  for (const char* script :
       {"ORVEL_native.emit({event: 'SendLogs'})", "ORVEL_native.quit(1)",
        "ORVEL_native.emit({event: 'ComputerDetailsRequest'})",
        "ORVEL_native.emit({event: 'UpdateConfig', payload: '{\"schoolName\":\"x\"}'})",
        "ORVEL_native.bounce('x')"}) {
    cef_sim::V8ScriptResult result = cef_sim::RunV8Script(detached, script);
    EXPECT_TRUE(result.ok) << script << ": " << result.exception;
  }
  // parseSecurityDetails leaves the configuration alone without a browser.
  V8Test::Run(detached, "var ORVEL = {eventBridge: {receiver: {emit: function () {}}}};"
                        "ORVEL_native.parseSecurityDetails('{\"schoolName\":\"y\"}')");
  EXPECT_EQ(OrvelConfiguration::Instance().GetString("schoolName"), "before");
  EXPECT_TRUE(Messages().empty());
  // Nothing reaches the main frame of the fixture's page either.
  EXPECT_TRUE(frame_->executed_scripts().empty());
}

// Three records are buffered first. Trailing spaces and CR/LF are stripped ("first line  \r\n"
// becomes "first line" and " \r\n" becomes ""), while the quotes, apostrophe and backslash reach
// the page unchanged.
TEST_F(TriggerHandlerTest, DoSendLogsHandsTheRecordsToTheTestingApplicationInOrder) {
  LogProxyAppender::AddLogEntry("info", "first line  \r\n");
  LogProxyAppender::AddLogEntry("error", "say \"hi\" it's\\");
  LogProxyAppender::AddLogEntry("warn", " \r\n");

  // Not the testing web application: the records wait.
  Run("ORVEL_native.emit({event: 'DoSendLogs'})");
  EXPECT_EQ(Events(), "[]");
  EXPECT_EQ(Messages(), Strings{"event(string:'DoSendLogs',null)"});

  // A global App with attributes marks the page as the testing web application, and the buffered
  // records are then emitted in the order they were added.
  Run("var App = {attributes: {}};");
  frame_->ClearRecords();
  Run("ORVEL_native.emit({event: 'DoSendLogs'})");
  EXPECT_EQ(Events(), "[[\"LogMessage\",\"info\",\"first line\"],"
                      "[\"LogMessage\",\"error\",\"say \\\"hi\\\" it's\\\\\"],"
                      "[\"LogMessage\",\"warn\",\"\"]]");
  EXPECT_EQ(Messages(), Strings{"event(string:'DoSendLogs',null)"});

  // The buffer is empty now.
  Run("ORVEL.eventBridge.receiver.events = [];");
  Run("ORVEL_native.emit({event: 'DoSendLogs'})");
  EXPECT_EQ(Events(), "[]");
}

// When App.attributes throws, the records stay buffered and are delivered once App becomes
// readable.
TEST_F(TriggerHandlerTest, AThrowingAppGetterLeavesTheRecordsBuffered) {
  LogProxyAppender::AddLogEntry("info", "kept");
  Run("var App = {}; Object.defineProperty(App, 'attributes', {get() { throw 1; }});");
  Run("ORVEL_native.emit({event: 'DoSendLogs'})");
  EXPECT_EQ(Events(), "[]");
  Run("App = {attributes: {}};");
  Run("ORVEL_native.emit({event: 'DoSendLogs'})");
  EXPECT_EQ(Events(), "[[\"LogMessage\",\"info\",\"kept\"]]");
}

}  // namespace
}  // namespace orvel_test
