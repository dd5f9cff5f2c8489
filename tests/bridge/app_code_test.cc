// The page script in real V8: ORVEL_native's members, the natives they call and the page events
// they deliver.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/bridge/bridge_test_support.h"

namespace orvel_test {
namespace {

using client::PageBridge;
using Strings = std::vector<std::string>;
using AppCodeTest = PageTest;

// Reads the file the build names as ORVEL_APP_CODE_SOURCE in binary mode, so line endings are
// compared as stored; the embedded bytes must match it, and the byte just past app_code_size must
// be a terminating zero.
TEST(AppCodeSourceTest, TheLibraryHoldsTheSourceByteForByte) {
  std::ifstream file(ORVEL_APP_CODE_SOURCE, std::ios::binary);
  ASSERT_TRUE(file) << ORVEL_APP_CODE_SOURCE;
  std::ostringstream source;
  source << file.rdbuf();
  EXPECT_EQ(std::string(client::app_code, client::app_code_size), source.str());
  EXPECT_EQ(client::app_code[client::app_code_size], '\0');
}

TEST_F(AppCodeTest, MembersAreDefinedInOrderAndNativesAreHidden) {
  // Object.keys lists own enumerable properties in creation order, so this checks both the member
  // set and its order.
  EXPECT_EQ(Run("Object.keys(ORVEL_native).join()"),
            "\"emit,bounce,sendEvent,quit,sendPlatformInfo,parseSecurityDetails,initialize\"");
  for (const char* native : {PageBridge::kNativeOnEvent, PageBridge::kNativeCastle,
                             PageBridge::kNativeQuit, PageBridge::kNativeSendPlatformInfo,
                             PageBridge::kNativeParseSecurityDetails}) {
    // Each native must be reachable neither as a window property nor as a bare name, so page code
    // cannot call one directly.
    EXPECT_EQ(Run(std::string("typeof window.") + native), "\"undefined\"") << native;
    EXPECT_EQ(Run(std::string("typeof ") + native), "\"undefined\"") << native;
  }
  // isInitialized appears only once initialize has registered the handler.
  EXPECT_EQ(Run("'isInitialized' in ORVEL_native"), "false");
}

TEST_F(AppCodeTest, EmitTurnsComputerDetailsRequestIntoSendPlatformInfo) {
  LoadTestingApp();
  // Loose comparison: boxed strings and objects that convert to the name match too.
  for (const char* holder :
       {"{event: 'ComputerDetailsRequest'}",
        "{event: new String('ComputerDetailsRequest'), payload: 'ignored'}",
        "{event: {toString: function () { return 'ComputerDetailsRequest'; }}}"}) {
    natives_->Clear();
    // emit returns null for this event, and exactly one sendPlatformInfo call with no arguments is
    // recorded; the payload is not passed on.
    EXPECT_EQ(Run(std::string("ORVEL_native.emit(") + holder + ") === null"), "true") << holder;
    EXPECT_EQ(natives_->CallTexts(), Strings{"sendPlatformInfo()"}) << holder;
  }
  EXPECT_EQ(Events(), "[]");
}

TEST_F(AppCodeTest, EmitTurnsSecurityDetailsIntoParseSecurityDetails) {
  LoadTestingApp();
  std::string events_during_native;
  // The callback runs while the native is being called, so Events() captured there shows what the
  // page had heard before the native returned.
  natives_->SetResponse("parseSecurityDetails",
                        {true, nullptr, "", [&](const CefV8ValueList&) {
                           events_during_native = Events();
                         }});
  EXPECT_EQ(Run("ORVEL_native.emit({event: 'SecurityDetails', payload: '{\"k\":1}'})"),
            "undefined");
  EXPECT_EQ(natives_->CallTexts(), Strings{"parseSecurityDetails(string:'{\"k\":1}')"});
  // The page hears "SecurityDetailsUIT" only after the native ran.
  EXPECT_EQ(events_during_native, "[]");
  EXPECT_EQ(Events(), "[[\"SecurityDetailsUIT\",null]]");
}

TEST_F(AppCodeTest, EmitForwardsOtherEventsToOnEventWithTwoArguments) {
  struct Case {
    const char* holder;
    const char* call;
  } cases[] = {
      {"{event: 'SendLogs'}", "onEvent(string:'SendLogs',undefined)"},
      {"{event: 'UpdateConfig'}", "onEvent(string:'UpdateConfig',undefined)"},
      {"{event: 'UpdateConfig', payload: '{}'}", "onEvent(string:'UpdateConfig',string:'{}')"},
      {"{event: 'mode', payload: {permissive: false}}", "onEvent(string:'mode',object)"},
      {"{event: 'readiness_fail', payload: null, extra: 1}",
       "onEvent(string:'readiness_fail',null)"},
      {"{event: 7}", "onEvent(int:7,undefined)"},
      {"{}", "onEvent(undefined,undefined)"},
  };
  // Every case gets this string back, showing emit returns onEvent's result; each call has exactly
  // two arguments, with a missing payload as undefined and extra holder fields dropped.
  natives_->SetResponse("onEvent", {true, CefV8Value::CreateString("from native"), "", {}});
  for (const Case& c : cases) {
    natives_->Clear();
    EXPECT_EQ(Run(std::string("ORVEL_native.emit(") + c.holder + ")"), "\"from native\"")
        << c.holder;
    EXPECT_EQ(natives_->CallTexts(), Strings{c.call});
  }
}

TEST_F(AppCodeTest, BounceQuitAndSendPlatformInfoCallTheirNatives) {
  // Only the first argument reaches castle and quit, and the recorded type follows the value: 7.5
  // is a double, and 3e9, beyond int range, is a uint.
  struct Case {
    const char* script;
    const char* call;
  } cases[] = {
      {"ORVEL_native.bounce('echo me')", "castle(string:'echo me')"},
      {"ORVEL_native.bounce()", "castle(undefined)"},
      {"ORVEL_native.bounce(5, 'second')", "castle(int:5)"},
      {"ORVEL_native.quit(3)", "quit(int:3)"},
      {"ORVEL_native.quit(7.5)", "quit(double:7.5)"},
      {"ORVEL_native.quit(3e9)", "quit(uint:3000000000)"},
      {"ORVEL_native.quit(new Date(0))", "quit(date)"},
      {"ORVEL_native.quit()", "quit(undefined)"},
      {"ORVEL_native.sendPlatformInfo(1, 'ignored')", "sendPlatformInfo()"},
  };
  // All three natives answer 42, so the expected result shows whether each member hands the
  // native's value back.
  for (const char* native : {"castle", "quit", "sendPlatformInfo"})
    natives_->SetResponse(native, {true, CefV8Value::CreateInt(42), "", {}});
  for (const Case& c : cases) {
    natives_->Clear();
    // bounce and quit give the native's result; sendPlatformInfo gives null.
    EXPECT_EQ(Run(c.script), std::string(c.call).starts_with("sendPlatformInfo") ? "null" : "42")
        << c.script;
    EXPECT_EQ(natives_->CallTexts(), Strings{c.call});
  }
}

TEST_F(AppCodeTest, SendEventReachesTheReceiverOnlyWhenThePageHasOne) {
  // Until the page defines ORVEL.eventBridge.receiver with a callable emit, sendEvent returns
  // undefined without throwing, and a non-function emit is skipped the same way.
  EXPECT_EQ(Run("ORVEL_native.sendEvent('early', 1)"), "undefined");
  Run("var ORVEL = {eventBridge: {receiver: {emit: 'not a function'}}};");
  EXPECT_EQ(Run("ORVEL_native.sendEvent('still early', 1)"), "undefined");
  LoadTestingApp();
  EXPECT_EQ(Run("ORVEL_native.sendEvent('named', {a: [1]})"), "undefined");
  Run("ORVEL_native.sendEvent('alone')");
  // Each sendEvent is recorded as [name, payload], with a missing payload shown as "<undefined>";
  // this path calls no native.
  EXPECT_EQ(Events(), "[[\"named\",{\"a\":[1]}],[\"alone\",\"<undefined>\"]]");
  EXPECT_TRUE(natives_->calls().empty());
}

TEST_F(AppCodeTest, ParseSecurityDetailsCallsItsNativeThenEmitsAndReturnsTrue) {
  LoadTestingApp();
  // Only the first argument reaches the native, the member returns true, and the page then hears
  // SecurityDetailsUIT with a null payload.
  EXPECT_EQ(Run("ORVEL_native.parseSecurityDetails('{}', 'extra')"), "true");
  EXPECT_EQ(natives_->CallTexts(), Strings{"parseSecurityDetails(string:'{}')"});
  EXPECT_EQ(Events(), "[[\"SecurityDetailsUIT\",null]]");
}

TEST_F(AppCodeTest, InitializeRegistersTheEmitHandlerOnce) {
  // Without the testing web application's receiver nothing happens.
  EXPECT_EQ(Run("ORVEL_native.initialize()"), "undefined");
  // A receiver whose register is not a function leaves ORVEL_native without isInitialized.
  Run("var ORVEL = {eventBridge: {receiver: {register: null}}};");
  Run("ORVEL_native.initialize()");
  EXPECT_EQ(Run("'isInitialized' in ORVEL_native"), "false");

  LoadTestingApp();
  // The second initialize adds no handler; the single registered handler is emit itself and
  // isInitialized becomes 1.
  Run("ORVEL_native.initialize(); ORVEL_native.initialize();");
  EXPECT_EQ(Run("ORVEL.eventBridge.receiver.handlers.length"), "1");
  EXPECT_EQ(Run("ORVEL.eventBridge.receiver.handlers[0] === ORVEL_native.emit"), "true");
  EXPECT_EQ(Run("ORVEL_native.isInitialized"), "1");
  // The registered handler is the page's way in.
  Run("ORVEL.eventBridge.receiver.handlers[0]({event: 'readiness_pass'})");
  EXPECT_EQ(natives_->CallTexts(), Strings{"onEvent(string:'readiness_pass',undefined)"});
  EXPECT_TRUE(natives_->calls().back().object);
}

TEST_F(AppCodeTest, RefusedArgumentsReachThePageAsAnError) {
  LoadTestingApp();
  // Both natives report kInvalidArguments, which the page receives as a thrown Error with that
  // message, whether emit reaches onEvent or parseSecurityDetails.
  for (const char* native : {"onEvent", "parseSecurityDetails"})
    natives_->SetResponse(native, {true, nullptr, PageBridge::kInvalidArguments, {}});
  const std::string caught = "\"true:Invalid method arguments\"";
  EXPECT_EQ(Run("try { ORVEL_native.emit({event: 1, payload: 2}); 'no error' }"
                " catch (e) { (e instanceof Error) + ':' + e.message }"),
            caught);
  EXPECT_EQ(Run("try { ORVEL_native.emit({event: 'SecurityDetails'}); 'no error' }"
                " catch (e) { (e instanceof Error) + ':' + e.message }"),
            caught);
  // The error ends parseSecurityDetails before its event.
  EXPECT_EQ(Events(), "[]");
  // Outside a try block the same refusal surfaces as an uncaught exception with this text.
  cef_sim::V8ScriptResult uncaught = cef_sim::RunV8Script(page_, "ORVEL_native.emit({event: 2});");
  EXPECT_EQ(uncaught.exception, "Uncaught Error: Invalid method arguments");
}

TEST_F(AppCodeTest, EveryContextHasItsOwnPageObject) {
  // A second context gets its own ORVEL_native: a marker set in the main page is absent there
  // while emit is still defined.
  CefRefPtr<CefV8Context> other = NewContext("https://exam.example.org/frame.html");
  Run("ORVEL_native.marker = 'main';");
  EXPECT_EQ(V8Test::Run(other, "typeof ORVEL_native.emit + ' ' + typeof ORVEL_native.marker"),
            "\"function undefined\"");
}

}  // namespace
}  // namespace orvel_test
