/*
 * Checks the script contexts the simulator creates. It covers the window, navigator and location
 * globals that a URL yields, and the browser and frame a context holds until it is released. It
 * also covers isolation between contexts, evaluation results and exceptions, and the stack that
 * Enter and Exit keep. Finally it checks that a released context refuses every later call.
 * Contexts come from the fixture's NewContext or from cef_sim::CreateV8Context with a setup of the
 * test's own. Results are read as the JSON text that Run returns, so a string result carries its
 * quotes.
 */
#include <gtest/gtest.h>

#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/sim_browser.h"
#include "tests/platform/cef/v8/v8_test_support.h"

namespace v8_test {
namespace {

using V8ContextTest = V8Test;

TEST_F(V8ContextTest, DefinesWindowNavigatorAndLocation) {
  CefRefPtr<CefV8Context> context =
      NewContext("https://exam.example.org:8443/test/index.html?id=7#network-error/x");
  EXPECT_EQ(Run(context, "window === this && window.window === window"), "true");
  EXPECT_EQ(Run(context, "typeof navigator.userAgent"), "\"string\"");
  // navigator takes new members from script, and a value set this way reads back.
  EXPECT_EQ(Run(context, "navigator.isKestrune = true; navigator.isKestrune"), "true");
  EXPECT_EQ(Run(context,
                "[location.href, location.protocol, location.host, location.hostname, "
                "location.port, location.pathname, location.search, location.hash, "
                "location.origin, String(location)].join(' ')"),
            "\"https://exam.example.org:8443/test/index.html?id=7#network-error/x https: "
            "exam.example.org:8443 exam.example.org 8443 /test/index.html ?id=7 "
            "#network-error/x https://exam.example.org:8443 "
            "https://exam.example.org:8443/test/index.html?id=7#network-error/x\"");
  // A data URL gives its scheme as the protocol and an opaque origin, which location shows as the
  // text null.
  CefRefPtr<CefV8Context> data = NewContext("data:text/html;base64,PGI+");
  EXPECT_EQ(Run(data, "[location.protocol, location.origin].join(' ')"), "\"data: null\"");
  // A page cannot replace its window.
  EXPECT_EQ(Run(context, "window = 1; window === this"), "true");
}

TEST_F(V8ContextTest, GivesItsBrowserAndFrameUntilReleased) {
  // The browser and its main frame go into the setup, and the checks below compare these exact
  // objects with what the context hands back.
  CefRefPtr<cef_sim::SimBrowser> browser = cef_sim::SimBrowser::Create(7);
  cef_sim::V8ContextSetup setup;
  setup.browser = browser;
  setup.frame = browser->GetMainFrame();
  setup.url = "https://exam.example.org/";
  CefRefPtr<CefV8Context> context = cef_sim::CreateV8Context(setup);
  ASSERT_TRUE(context);
  ASSERT_TRUE(context->GetBrowser());
  EXPECT_TRUE(context->GetBrowser()->IsSame(browser));
  EXPECT_EQ(context->GetFrame().get(), setup.frame.get());
  // After release, GetBrowser and GetFrame both answer null, although the CefRefPtr still holds
  // the context object.
  cef_sim::ReleaseV8Context(context);
  EXPECT_FALSE(context->GetBrowser());
  EXPECT_FALSE(context->GetFrame());
  browser->Close();
}

TEST_F(V8ContextTest, ContextsAreSeparate) {
  CefRefPtr<CefV8Context> first = NewContext();
  CefRefPtr<CefV8Context> second = NewContext();
  // A top-level var becomes a property of this context's global only.
  Run(first, "var shared = 1;");
  EXPECT_EQ(Run(second, "typeof shared"), "\"undefined\"");
  EXPECT_TRUE(first->IsSame(first));
  EXPECT_FALSE(first->IsSame(second));
  // GetGlobal reaches the same global from C++, so the value set by script reads back as int:1.
  CefRefPtr<CefV8Value> global = first->GetGlobal();
  EXPECT_EQ(Describe(global->GetValue("shared")), "int:1");
}

TEST_F(V8ContextTest, EvalReportsResultOrException) {
  CefRefPtr<CefV8Context> context = NewContext();
  CefRefPtr<CefV8Value> value;
  CefRefPtr<CefV8Exception> exception;
  EXPECT_TRUE(context->Eval("6 * 7", "", 0, value, exception));
  EXPECT_EQ(Describe(value), "int:42");
  EXPECT_FALSE(exception);

  // Lines count from start_line, with 0 treated like 1. The throw is on the third script line, so
  // a start of 0 or 1 gives 3, and a start of 10 gives 10 + 2 = 12.
  struct Case {
    int start_line;
    int line;
  } cases[] = {{0, 3}, {1, 3}, {10, 12}};
  for (const Case& c : cases) {
    EXPECT_FALSE(context->Eval("1;\n2;\nthrow new Error('boom');", "https://exam.example.org/a.js",
                               c.start_line, value, exception));
    ASSERT_TRUE(exception);
    // A failing Eval resets value to null, even though the first Eval had set it to 42.
    EXPECT_FALSE(value);
    EXPECT_EQ(exception->GetMessage().ToString(), "Uncaught Error: boom");
    EXPECT_EQ(exception->GetLineNumber(), c.line) << "start line " << c.start_line;
    EXPECT_EQ(exception->GetScriptResourceName().ToString(), "https://exam.example.org/a.js");
    EXPECT_EQ(exception->GetSourceLine().ToString(), "throw new Error('boom');");
  }
  // The unclosed call is a parse error, and it is reported through the same exception object as a
  // runtime throw.
  EXPECT_FALSE(context->Eval("ORVEL_native.emit({'event': 'x'}", "", 0, value, exception));
  // rfind starting at position 0 only matches at the start, so this is a prefix check.
  EXPECT_EQ(exception->GetMessage().ToString().rfind("Uncaught SyntaxError", 0), 0u);
}

TEST_F(V8ContextTest, RunScriptWritesUncaughtExceptionsAsConsoleLines) {
  CefRefPtr<CefV8Context> context = NewContext();
  // The capture is in scope for the RunV8Script call, so the console line that call writes can be
  // checked afterwards.
  cef_sim::ScopedLogCapture capture;
  cef_sim::V8ScriptResult result =
      cef_sim::RunV8Script(context, "ORVEL.eventBridge.receiver.emit('x', null);", "", 0);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.exception, "Uncaught ReferenceError: ORVEL is not defined");
  EXPECT_EQ(result.line, 1);
  // The console line quotes the message, then gives the source name and the line in parentheses,
  // at INFO level. The source name is empty here, which leaves two spaces.
  EXPECT_TRUE(capture.Contains("\"Uncaught ReferenceError: ORVEL is not defined\", source:  (1)",
                               cef_logging::LOGGING_INFO));
  // Run gives JSON for objects and arrays, but undefined comes back as the bare word undefined.
  EXPECT_EQ(Run(context, "({a: [1, 'b']})"), "{\"a\":[1,\"b\"]}");
  EXPECT_EQ(Run(context, "undefined"), "undefined");
}

TEST_F(V8ContextTest, EnterAndExitSetTheCurrentContext) {
  CefRefPtr<CefV8Context> first = NewContext();
  CefRefPtr<CefV8Context> second = NewContext();
  // No context is current until one is entered, and Exit on a context that was never entered
  // fails.
  EXPECT_FALSE(CefV8Context::GetCurrentContext());
  EXPECT_FALSE(first->Exit());
  ASSERT_TRUE(first->Enter());
  EXPECT_TRUE(CefV8Context::GetCurrentContext()->IsSame(first));
  // Entering nests: second is now on top, and GetEnteredContext names it.
  ASSERT_TRUE(second->Enter());
  EXPECT_TRUE(CefV8Context::GetEnteredContext()->IsSame(second));
  // Only the top context may exit; first stays entered below second until second leaves.
  EXPECT_FALSE(first->Exit());  // out of order
  EXPECT_TRUE(second->Exit());
  EXPECT_TRUE(CefV8Context::GetCurrentContext()->IsSame(first));
  EXPECT_TRUE(first->Exit());
  EXPECT_FALSE(CefV8Context::GetCurrentContext());
}

TEST_F(V8ContextTest, AReleasedContextIsInvalid) {
  CefRefPtr<CefV8Context> context = NewContext();
  ASSERT_TRUE(context->Enter());
  // Releasing twice is tolerated, and releasing an entered context also takes it off the
  // current-context stack.
  cef_sim::ReleaseV8Context(context);
  cef_sim::ReleaseV8Context(context);
  EXPECT_FALSE(context->IsValid());
  EXPECT_FALSE(CefV8Context::GetCurrentContext());
  // Every later call on the released context answers false or null, Eval and RunV8Script included.
  EXPECT_FALSE(context->GetGlobal());
  EXPECT_FALSE(context->GetBrowser());
  EXPECT_FALSE(context->Enter());
  CefRefPtr<CefV8Value> value;
  CefRefPtr<CefV8Exception> exception;
  EXPECT_FALSE(context->Eval("1", "", 0, value, exception));
  EXPECT_FALSE(cef_sim::RunV8Script(context, "1").ok);
}

}  // namespace
}  // namespace v8_test
