/*
 * Registers script extensions whose code declares native functions, then checks how calls reach a
 * C++ handler. It covers the name, described arguments and receiver the handler gets, and the
 * context current during the call. It checks how the handler's exception text and handled flag
 * shape the script's result, and that a handler may run nested scripts. It confirms that extension
 * code runs before page code in each context. It also checks the rules for registering a name and
 * what a broken extension does to context creation. Calls are observed through RecordingHandler,
 * and the script side is built by ProbeCode.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/cef/sim/log_sink.h"
#include "tests/platform/cef/v8/v8_test_support.h"

namespace v8_test {
namespace {

using V8ExtensionTest = V8Test;

// Registrations last as long as the process, V8 runs the newest extension first and resolves
// each native name once: each test registers its own extension, global object and natives.
std::string ProbeCode(const std::string& object) {
  // Each native is declared inside the member that uses it, so its name resolves only there. call
  // forwards its receiver and every argument through apply. other passes just its first parameter,
  // so probe.other() reaches the handler as probeOther(undefined).
  return "var " + object + " = {};\n"
         "(function () {\n"
         "  " + object + ".call = function () {\n"
         "    native function " + object + "Call();\n"
         "    return " + object + "Call.apply(this, arguments);\n"
         "  };\n"
         "  " + object + ".other = function (a) {\n"
         "    native function " + object + "Other();\n"
         "    return " + object + "Other(a);\n"
         "  };\n"
         "})();\n";
}

TEST_F(V8ExtensionTest, NativesCallTheHandlerWithNameArgumentsAndReceiver) {
  CefRefPtr<RecordingHandler> handler = new RecordingHandler;
  ASSERT_TRUE(CefRegisterExtension("v8/test_calls", ProbeCode("probe"), handler));
  CefRefPtr<CefV8Context> context = NewContext();
  CefRefPtr<CefV8Context> inside;
  // The hook runs inside the native call and records which context is current at that moment.
  handler->SetResponse("probeCall", {true, CefV8Value::CreateString("answer"), "",
                                     [&](const CefV8ValueList&) {
                                       inside = CefV8Context::GetCurrentContext();
                                     }});
  EXPECT_EQ(Run(context, "probe.marker = 'me'; probe.call(1, 2.5, 'x', [true], null, undefined)"),
            "\"answer\"");
  // No response is set for probeOther, so the default Response applies: handled, with a null
  // retval, which the script sees as undefined.
  EXPECT_EQ(Run(context, "probe.other()"), "undefined");
  auto calls = handler->calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Text(),
            "probeCall(int:1,double:2.5,string:'x',array[bool:true],null,undefined)");
  // The receiver is the probe object itself, so the marker set by script is visible through
  // calls[0].object.
  EXPECT_EQ(Describe(calls[0].object->GetValue("marker")), "string:'me'");
  EXPECT_EQ(calls[1].Text(), "probeOther(undefined)");
  ASSERT_TRUE(inside);
  EXPECT_TRUE(inside->IsSame(context));
  // The natives are reachable only through the members that declare them.
  EXPECT_EQ(Run(context, "typeof probeCall + ' ' + typeof probeOther"),
            "\"undefined undefined\"");
}

TEST_F(V8ExtensionTest, AnExceptionTextRaisesAnErrorInTheCallingScript) {
  CefRefPtr<RecordingHandler> handler = new RecordingHandler;
  ASSERT_TRUE(CefRegisterExtension("v8/test_exception", ProbeCode("thrower"), handler));
  CefRefPtr<CefV8Context> context = NewContext();
  // The call is handled with exception text, so the retval of 1 is dropped and the script gets an
  // Error carrying that message.
  handler->SetResponse("throwerCall",
                       {true, CefV8Value::CreateInt(1), "Invalid method arguments", {}});
  EXPECT_EQ(Run(context,
                "try { thrower.call(); 'no error'; } catch (e) {"
                " [e instanceof Error, e.message].join(); }"),
            "\"true,Invalid method arguments\"");
  // Left uncaught, the same error reaches RunV8Script with the Uncaught prefix.
  cef_sim::V8ScriptResult uncaught = cef_sim::RunV8Script(context, "thrower.call();");
  EXPECT_EQ(uncaught.exception, "Uncaught Error: Invalid method arguments");
  // Not handled: the call gives undefined, whatever the handler set.
  handler->SetResponse("throwerCall", {false, CefV8Value::CreateInt(1), "ignored", {}});
  EXPECT_EQ(Run(context, "typeof thrower.call()"), "\"undefined\"");
}

TEST_F(V8ExtensionTest, AHandlerMayRunScriptsInTheCurrentContext) {
  CefRefPtr<RecordingHandler> handler = new RecordingHandler;
  ASSERT_TRUE(CefRegisterExtension("v8/test_nested", ProbeCode("nested"), handler));
  CefRefPtr<CefV8Context> context = NewContext();
  // The hook runs its first argument as a script in whatever context is current inside the call,
  // which is the calling context.
  handler->SetResponse("nestedCall", {true, nullptr, "", [](const CefV8ValueList& arguments) {
                                       cef_sim::RunV8Script(CefV8Context::GetCurrentContext(),
                                                            arguments[0]->GetStringValue());
                                     }});
  // A failing nested script stays in its own run, as a frame's script does.
  EXPECT_EQ(Run(context,
                "var seen = [];"
                "nested.call('seen.push(1)');"
                "nested.call('throw new Error(\"nested\")');"
                "nested.call('seen.push(2)');"
                "seen.join()"),
            "\"1,2\"");
}

TEST_F(V8ExtensionTest, ExtensionCodeRunsInEveryContextBeforePageScripts) {
  // There is no handler, and the code only sets a global. It finds pageValue undefined, which
  // shows it ran before the page's var.
  ASSERT_TRUE(CefRegisterExtension(
      "v8/test_every_context", "var everyContext = (typeof pageValue === 'undefined');", nullptr));
  // Two fresh contexts show that the code runs again for each new context.
  for (int i = 0; i < 2; ++i) {
    CefRefPtr<CefV8Context> context = NewContext();
    EXPECT_EQ(Run(context, "var pageValue = 1; everyContext"), "true");
  }
}

TEST_F(V8ExtensionTest, RegistersANameOnceUntilReset) {
  CefRefPtr<RecordingHandler> first = new RecordingHandler;
  CefRefPtr<RecordingHandler> second = new RecordingHandler;
  cef_sim::ScopedLogCapture capture;
  const std::string code = ProbeCode("once");
  ASSERT_TRUE(CefRegisterExtension("v8/test_once", code, first));
  // Registering the same name a second time fails whatever the handler, and so does an empty name.
  // The first handler stays in place, as the final check shows.
  EXPECT_FALSE(CefRegisterExtension("v8/test_once", code, second));
  EXPECT_FALSE(CefRegisterExtension("", code, second));
  EXPECT_TRUE(capture.Contains("script extension v8/test_once is already registered"));
  Run(NewContext(), "once.call('first')");

  // V8 gives a native name to one extension only.
  EXPECT_FALSE(CefRegisterExtension("v8/test_once_again", ProbeCode("once"), second));
  // A new name is also refused when its code declares a native that another extension already
  // owns, and the log names both.
  EXPECT_TRUE(capture.Contains("declares native function onceCall, which belongs to extension "
                               "v8/test_once"));

  cef_sim::ResetV8ForTesting();
  // After the reset the name can be registered again only with the same code. Different code is
  // refused, while the original code is accepted with a new handler.
  EXPECT_FALSE(CefRegisterExtension("v8/test_once", "var other = 1;", second));
  ASSERT_TRUE(CefRegisterExtension("v8/test_once", code, second));
  // The new context routes onceCall to second, and first keeps only its earlier call.
  Run(NewContext(), "once.call('second')");
  EXPECT_EQ(first->CallTexts(), std::vector<std::string>{"onceCall(string:'first')"});
  EXPECT_EQ(second->CallTexts(), std::vector<std::string>{"onceCall(string:'second')"});
}

TEST_F(V8ExtensionTest, ExtensionCodeThatFailsLeavesNoContext) {
  // In a process of its own: the broken extension would stay in every later context.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child ignores the registration result and checks that context creation afterwards fails
  // and is logged. std::_Exit ends the child at once, without destructors or atexit handlers, and
  // its exit code tells the parent the outcome.
  EXPECT_EXIT(
      {
        cef_sim::ScopedLogCapture capture;
        CefRegisterExtension("v8/test_broken", "var broken = ;", nullptr);
        cef_sim::V8ContextSetup setup;
        setup.url = "https://exam.example.org/";
        bool refused = !cef_sim::CreateV8Context(setup) &&
                       capture.Contains("script context could not be created");
        std::_Exit(refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace v8_test
