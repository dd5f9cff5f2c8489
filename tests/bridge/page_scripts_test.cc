// The scripts the system runs in pages, run in real V8 against the fake testing web application.
#include <gtest/gtest.h>

#include "tests/bridge/bridge_test_support.h"

namespace orvel_test {
namespace {

using client::PageBridge;
using Strings = std::vector<std::string>;
using PageScriptsTest = PageTest;

// Texts that would break out of a script string if they were not escaped.
const std::vector<std::string> kTrickyTexts = {
    "it's",
    "say \"hi\"",
    "back\\slash \\n \\'",
    "line\nbreak\r\nand\ttab",
    "');window.pwned=1;('",
    "\");window.pwned=1;(\"",
    "Prüfung ✓ \u2028 end",
};

// A script expression giving `text`, built without quoting it.
std::string ScriptStringOf(const std::string& text) {
  // Every byte becomes %XX with upper-case hexadecimal digits, so the quoted literal holds only
  // '%', digits and A to F and nothing can close the quote early. decodeURIComponent rebuilds the
  // UTF-8 text; "it's", for example, becomes '%69%74%27%73'.
  const char* hex = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : text) {
    encoded += '%';
    encoded += hex[c >> 4];
    encoded += hex[c & 15];
  }
  return "decodeURIComponent('" + encoded + "')";
}

// The string received as argument `index` of the first page event.
std::string ReceivedText(CefRefPtr<CefV8Context> page, int index) {
  // Returns "<no event>" when there is no first event or it is not an array, so a missing event
  // fails the comparison instead of dereferencing null.
  CefRefPtr<CefV8Value> events;
  CefRefPtr<CefV8Exception> exception;
  EXPECT_TRUE(page->Eval("ORVEL.eventBridge.receiver.events[0]", "", 0, events, exception));
  if (!events || !events->IsArray()) return "<no event>";
  return events->GetValue(index)->GetStringValue();
}

// The native response gets the text only if the first argument is a string, otherwise the empty
// text, and runs SendEventScript in the calling context. Each tricky text therefore goes from the
// page to native code, into a generated script and back to the page, and must arrive byte for
// byte.
TEST_F(PageScriptsTest, BounceTextsArriveUnchanged) {
  // The renderer's castle: emit "bounce" with the text in the calling frame.
  natives_->SetResponse("castle", {true, nullptr, "", [](const CefV8ValueList& arguments) {
                                     std::string text;
                                     if (!arguments.empty() && arguments[0]->IsString())
                                       text = arguments[0]->GetStringValue();
                                     cef_sim::RunV8Script(
                                         CefV8Context::GetCurrentContext(),
                                         PageBridge::SendEventScript(
                                             PageBridge::kPageEventBounce, text));
                                   }});
  for (const std::string& text : kTrickyTexts) {
    // The app is reloaded for each text so that the receiver starts empty and holds exactly one
    // event afterwards.
    LoadTestingApp();
    Run("ORVEL_native.bounce(" + ScriptStringOf(text) + ")");
    EXPECT_EQ(Run("ORVEL.eventBridge.receiver.events.length"), "1") << text;
    EXPECT_EQ(Run("ORVEL.eventBridge.receiver.events[0][0]"), "\"bounce\"");
    EXPECT_EQ(ReceivedText(page_, 1), text);
    // If escaping broke, the injected texts would define window.pwned.
    EXPECT_EQ(Run("typeof pwned"), "\"undefined\"") << text;
  }
  // The empty text is sent without a payload.
  LoadTestingApp();
  Run("ORVEL_native.bounce('')");
  // SendEventScript drops the payload for an empty text (as checked below), so the receiver gets
  // undefined, which Events() prints as "<undefined>".
  EXPECT_EQ(Events(), "[[\"bounce\",\"<undefined>\"]]");
}

TEST_F(PageScriptsTest, SendEventScriptNamesThePayloadOnlyWhenThereIsOne) {
  EXPECT_EQ(PageBridge::SendEventScript("bounce", ""), "ORVEL_native.sendEvent('bounce');");
  EXPECT_EQ(PageBridge::SendEventScript("bounce", "a b"),
            "ORVEL_native.sendEvent('bounce','a b');");
  // Single quotes in both the event name and the payload become \x27, so the single-quoted script
  // strings stay closed.
  EXPECT_EQ(PageBridge::SendEventScript("it's", "x'y"),
            "ORVEL_native.sendEvent('it\\x27s','x\\x27y');");
}

// All trailing spaces, carriage returns and line feeds are cut, while inner line breaks stay:
// "two\nlines  \n" becomes "two\nlines", and " \r\n \n" becomes empty. The level, even one holding
// a double quote, arrives unchanged.
TEST_F(PageScriptsTest, LogMessagesArriveUnchangedWithoutTrailingLineEnds) {
  struct Case {
    std::string level;
    std::string line;
    std::string received;
  } cases[] = {
      {"info", "plain line", "plain line"},
      {"error", "quotes ' \" and \\ end \r\n", "quotes ' \" and \\ end"},
      {"warn", "two\nlines  \n", "two\nlines"},
      {"info", " \r\n \n", ""},
      {"de\"bug", "level with a quote", "level with a quote"},
      {"info", "\");window.pwned=1;(\"", "\");window.pwned=1;(\""},
  };
  for (const Case& c : cases) {
    LoadTestingApp();
    cef_sim::V8ScriptResult result =
        cef_sim::RunV8Script(page_, PageBridge::LogMessageScript(c.level, c.line));
    ASSERT_TRUE(result.ok) << result.exception;
    // The three arguments are the event name, the level and the line.
    EXPECT_EQ(Run("ORVEL.eventBridge.receiver.events[0].length"), "3");
    EXPECT_EQ(ReceivedText(page_, 0), "LogMessage");
    EXPECT_EQ(ReceivedText(page_, 1), c.level);
    EXPECT_EQ(ReceivedText(page_, 2), c.received);
  }
  // The injection case is the last one, so checking once after the loop looks at the page it ran
  // in.
  EXPECT_EQ(Run("typeof pwned"), "\"undefined\"");
  EXPECT_EQ(PageBridge::LogMessageScript("info", "a line\r\n"),
            "ORVEL.eventBridge.receiver.emit('LogMessage', \"info\", \"a line\");");
}

// The platform-information script wraps its argument in JSON.stringify, so the page receives a
// string. The other scripts send null or an empty object.
TEST_F(PageScriptsTest, PageEventScriptsDeliverTheirEvents) {
  struct Case {
    std::string script;
    std::string events;
  } cases[] = {
      {PageBridge::SecurityDetailsBTScript(), "[[\"SecurityDetailsBT\",null]]"},
      {PageBridge::PlatformInfoResponseScript("{\"computerName\":\"EXAM-01\",\"memory\":8}"),
       "[[\"PlatformInfoResponse\",\"{\\\"computerName\\\":\\\"EXAM-01\\\",\\\"memory\\\":8}\"]]"},
      {PageBridge::UpdateConfigDoneScript(), "[[\"UpdateConfigDone\",{}]]"},
      {PageBridge::AvDetectionScript(), "[[\"avDetection\",{}]]"},
  };
  for (const Case& c : cases) {
    LoadTestingApp();
    ASSERT_TRUE(cef_sim::RunV8Script(page_, c.script).ok) << c.script;
    EXPECT_EQ(Events(), c.events) << c.script;
  }
}

// page_ has no testing app loaded here, so ORVEL does not exist. Only the avDetection script uses
// optional chaining on window.ORVEL, and the others throw a ReferenceError.
TEST_F(PageScriptsTest, WithoutAReceiverOnlyTheAvDetectionScriptStaysQuiet) {
  EXPECT_TRUE(cef_sim::RunV8Script(page_, PageBridge::AvDetectionScript()).ok);
  for (const std::string& script :
       {PageBridge::SecurityDetailsBTScript(), PageBridge::UpdateConfigDoneScript(),
        PageBridge::LogMessageScript("info", "x"), PageBridge::PlatformInfoResponseScript("{}")}) {
    EXPECT_EQ(cef_sim::RunV8Script(page_, script).exception,
              "Uncaught ReferenceError: ORVEL is not defined")
        << script;
  }
}

// The script hands an object with an 'event' member to ORVEL_native.emit. The natives record it as
// onEvent with the name and no payload, and nothing reaches the page's receiver.
TEST_F(PageScriptsTest, DoSendLogsLoopsBackThroughOnEvent) {
  LoadTestingApp();
  ASSERT_TRUE(cef_sim::RunV8Script(page_, PageBridge::DoSendLogsScript()).ok);
  EXPECT_EQ(natives_->CallTexts(), Strings{"onEvent(string:'DoSendLogs',undefined)"});
  EXPECT_EQ(Events(), "[]");
}

TEST_F(PageScriptsTest, FixedScriptsAreTheSystemsTexts) {
  EXPECT_EQ(PageBridge::SecurityDetailsBTScript(),
            "ORVEL.eventBridge.receiver.emit('SecurityDetailsBT', null);");
  EXPECT_EQ(PageBridge::PlatformInfoResponseScript("{}"),
            "ORVEL.eventBridge.receiver.emit('PlatformInfoResponse', JSON.stringify({}));");
  EXPECT_EQ(PageBridge::UpdateConfigDoneScript(),
            "ORVEL.eventBridge.receiver.emit('UpdateConfigDone', {});");
  EXPECT_EQ(PageBridge::AvDetectionScript(),
            "window.ORVEL?.eventBridge?.receiver?.emit('avDetection', {});");
  EXPECT_EQ(PageBridge::MarkContextScript(), "navigator.isKestrune = true;");
  EXPECT_EQ(PageBridge::DoSendLogsScript(), "ORVEL_native.emit({'event': 'DoSendLogs'});");
  // MarkContextScript only touches navigator, so it runs on a page with no testing app.
  ASSERT_TRUE(cef_sim::RunV8Script(page_, PageBridge::MarkContextScript()).ok);
  EXPECT_EQ(Run("navigator.isKestrune"), "true");
}

}  // namespace
}  // namespace orvel_test
