// The renderer application's delegates on real V8, on the renderer's main thread: the page script
// installed at WebKit initialisation, every script context marked, the configuration asked for on
// each main-frame context, configuration and log records taken from the browser, focus reports,
// crash keys and the query router's messages.
#include <gtest/gtest.h>

#include <log4cxx/logger.h>

#include <string>
#include <vector>

#include "bridge/client_render_delegate.h"
#include "bridge/orvel_render_delegate.h"
#include "config/log_proxy_appender.h"
#include "config/log_setup.h"
#include "config/orvel_configuration.h"
#include "platform/cef/cef_dom.h"
#include "platform/cef/cef_process_message.h"
#include "platform/cef/sim/crash_util_sim.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/sim_browser.h"
#include "shell/renderer_process_app.h"
#include "startup/program_shell_delegate.h"
#include "tests/bridge/bridge_test_support.h"

namespace orvel_test {
namespace {

using client::RendererProcessApp;
using Strings = std::vector<std::string>;

// The address set on the main frame and given to every script context; the first test checks that
// the marking script runs under this address.
constexpr char kPageUrl[] = "https://exam.example.org/test/index.html";

// A DOM node whose only behaviour is to report the editability fixed when it is built: the focus
// test builds one with true for each "edit" step and one with false for each "button" step.
class Node : public CefDOMNode {
 public:
  explicit Node(bool editable) : editable_(editable) {}
  bool IsEditable() override { return editable_; }

 private:
  const bool editable_;
  IMPLEMENT_REFCOUNTING(Node);
};

// Each argument is stored as a string at its own index, so an empty list gives a message with no
// arguments.
CefRefPtr<CefProcessMessage> Message(const std::string& name, const Strings& args) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  for (size_t i = 0; i < args.size(); ++i) message->GetArgumentList()->SetString(i, args[i]);
  return message;
}

// Each test starts simulated engine threads as a renderer process and clears the root appenders,
// the configuration singleton and the crash-key records. It then creates browser 1, whose main
// frame shows kPageUrl. TearDown clears the same shared state again so that nothing carries into
// the next test.
class RenderDelegatesTest : public v8_test::V8Test {
 protected:
  void SetUp() override {
    cef_sim::EngineThreadsOptions options;
    options.renderer_process = true;
    ASSERT_TRUE(cef_sim::StartEngineThreads(options));
    log4cxx::Logger::getRootLogger()->removeAllAppenders();
    OrvelConfiguration::ResetInstanceForTesting();
    cef_sim::SetCrashReportingEnabled(false);
    cef_sim::ClearCrashKeyCalls();
    browser_ = cef_sim::SimBrowser::Create(1);
    frame_ = browser_->main_frame();
    frame_->SetURL(kPageUrl);
  }
  void TearDown() override {
    // TearDown releases the app before the shared state is reset, the browser closes, V8 is torn
    // down and the engine threads stop, which is roughly the reverse of the order of setup.
    app_ = nullptr;
    log4cxx::Logger::getRootLogger()->removeAllAppenders();
    OrvelConfiguration::ResetInstanceForTesting();
    cef_sim::SetCrashReportingEnabled(false);
    cef_sim::ClearCrashKeyCalls();
    browser_->Close();
    V8Test::TearDown();
    cef_sim::StopEngineThreads();
  }

  // The renderer application with the product's delegates, WebKit initialised.
  void StartRenderer() {
    // The shell delegate is installed before the app is built. WebKit initialisation then has to
    // happen before any context is created: the first test sees ORVEL_native in contexts made
    // afterwards.
    client::InstallProgramShellDelegate();
    app_ = new RendererProcessApp();
    app_->OnWebKitInitialized();
  }

  // A script context for `frame`, as the renderer makes one for each page.
  CefRefPtr<CefV8Context> CreateContext(CefRefPtr<cef_sim::SimFrame> frame) {
    cef_sim::V8ContextSetup setup;
    setup.browser = browser_;
    setup.frame = frame;
    setup.url = kPageUrl;
    // The frame's script runner sends every script the delegates ask the frame to run into this
    // context. Without it, the marker script would be recorded but never evaluated, and
    // navigator.isKestrune would stay undefined.
    CefRefPtr<CefV8Context> context = cef_sim::CreateV8Context(setup);
    frame->SetV8Context(context);
    frame->SetScriptRunner([context](const cef_sim::ExecutedScript& script) {
      cef_sim::RunV8Script(context, script.code, script.script_url, script.start_line);
    });
    // OnContextCreated is called with the new context entered, as it is when the renderer creates
    // a page's context.
    context->Enter();
    app_->OnContextCreated(browser_, frame, context);
    context->Exit();
    return context;
  }

  // Collects the names of all the messages the frame sent and checks that each one went to the
  // browser process. EXPECT is used rather than ASSERT so that every name is still collected when
  // a check fails.
  static Strings SentNames(CefRefPtr<cef_sim::SimFrame> frame) {
    Strings names;
    for (const auto& sent : frame->sent_messages()) {
      EXPECT_EQ(sent.target, PID_BROWSER);
      names.push_back(sent.message->GetName().ToString());
    }
    return names;
  }

  // Delivers a message to the main frame as if it came from the browser process and returns
  // whether the app handled it.
  bool Receive(const std::string& name, const Strings& args) {
    return app_->OnProcessMessageReceived(browser_, frame_, PID_BROWSER, Message(name, args));
  }

  CefRefPtr<RendererProcessApp> app_;
  CefRefPtr<cef_sim::SimBrowser> browser_;
  CefRefPtr<cef_sim::SimFrame> frame_;
};

TEST_F(RenderDelegatesTest, PagesOfTheRendererHaveTheBridgeAndAreMarked) {
  StartRenderer();
  CefRefPtr<CefV8Context> page = CreateContext(frame_);
  // Run returns the result in JSON form, which is why the expected text includes the quotes.
  EXPECT_EQ(Run(page, "typeof ORVEL_native.emit + ' ' + typeof ORVEL_native.quit"),
            "\"function function\"");
  EXPECT_EQ(Run(page, "navigator.isKestrune"), "true");
  // The marking script is the only script the frame executed, yet ORVEL_native exists, so the
  // bridge natives do not reach the page through a frame script.
  const std::vector<cef_sim::ExecutedScript> scripts = frame_->executed_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].code, "navigator.isKestrune = true;");
  EXPECT_EQ(scripts[0].script_url, kPageUrl);
  EXPECT_EQ(scripts[0].start_line, 0);
}

// Three contexts are created, but GetOrvelConfiguration is sent once and only through the main
// frame. Every frame, sub-frames included, still gets the marker script.
TEST_F(RenderDelegatesTest, OnlyTheMainFrameAsksForTheConfiguration) {
  StartRenderer();
  CefRefPtr<cef_sim::SimFrame> first = browser_->AddSubFrame("first");
  CefRefPtr<cef_sim::SimFrame> second = browser_->AddSubFrame("second");
  first->SetURL(kPageUrl);
  second->SetURL(kPageUrl);
  CreateContext(frame_);
  CreateContext(first);
  CreateContext(second);
  for (auto frame : {frame_, first, second}) {
    ASSERT_EQ(frame->executed_scripts().size(), 1u);
    EXPECT_EQ(frame->executed_scripts()[0].code, "navigator.isKestrune = true;");
  }
  // The request always travels through the main frame.
  EXPECT_EQ(SentNames(frame_), Strings{"GetOrvelConfiguration"});
  EXPECT_TRUE(first->sent_messages().empty());
  EXPECT_TRUE(second->sent_messages().empty());
}

TEST_F(RenderDelegatesTest, TheBrowsersConfigurationReplacesTheRenderersCopy) {
  StartRenderer();
  const std::string text = R"({"config": {"baseUrl": "https://exam.example/app/"}})";
  // A well-formed text replaces the renderer's copy. GetRawText then returns the exact text
  // received, not a re-serialised form.
  EXPECT_TRUE(Receive("SetOrvelConfiguration", {text}));
  EXPECT_EQ(OrvelConfiguration::Instance().GetString("baseUrl"), "https://exam.example/app/");
  EXPECT_EQ(OrvelConfiguration::Instance().GetRawText(), text);

  // Two arguments or none mean the message is not handled at all.
  EXPECT_FALSE(Receive("SetOrvelConfiguration", {"{}", "{}"}));
  EXPECT_FALSE(Receive("SetOrvelConfiguration", {}));
  // Capture starts here so that only the refused texts below are checked for leaked content.
  cef_sim::ScopedLogCapture log;
  // The bad texts are an unterminated string, a top-level array, an empty text and 3000 nested
  // brackets. Each one is handled (true) but rejected: the earlier values and raw text survive,
  // and the words inside the broken text never reach the log.
  for (const std::string& bad : {std::string(R"({"baseUrl": "page-words)"), std::string("[1]"),
                                 std::string(""), std::string(3000, '[')}) {
    EXPECT_TRUE(Receive("SetOrvelConfiguration", {bad}));
  }
  EXPECT_EQ(OrvelConfiguration::Instance().GetString("baseUrl"), "https://exam.example/app/");
  EXPECT_EQ(OrvelConfiguration::Instance().GetRawText(), text);
  EXPECT_FALSE(log.Contains("page-words"));
}

TEST_F(RenderDelegatesTest, LogRecordsFromTheBrowserWaitForThePage) {
  StartRenderer();
  // The appender comes from the renderer's configuration store. TakeEntries is called once first
  // to drain anything logged at startup, so only the two records received here are counted.
  std::shared_ptr<LogProxyAppender> appender = LogProxyAppender::FindRootAppender();
  ASSERT_TRUE(appender) << "the renderer's configuration store set up its appender";
  appender->TakeEntries();
  EXPECT_TRUE(Receive("AddLogAppender", {"info", "first line"}));
  EXPECT_TRUE(Receive("AddLogAppender", {"warn", "second line"}));
  // One argument, three arguments or an unknown name are all left unhandled and add no entry.
  EXPECT_FALSE(Receive("AddLogAppender", {"info"}));
  EXPECT_FALSE(Receive("AddLogAppender", {"info", "a", "b"}));
  EXPECT_FALSE(Receive("SomethingElse", {"info", "a"}));
  const std::vector<LogEntry> entries = appender->TakeEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].level + " " + entries[0].line, "info first line");
  EXPECT_EQ(entries[1].level + " " + entries[1].line, "warn second line");
  // Records from the browser are buffered in the renderer; none are sent back.
  EXPECT_TRUE(frame_->sent_messages().empty()) << "the renderer's appender sends nothing";
}

// A message is sent only when the editability differs from the previous step's. The state starts
// as not editable, so the first "none" sends nothing. A non-editable node such as "button" and no
// node at all both count as not editable.
TEST_F(RenderDelegatesTest, FocusIsReportedWhenEditabilityChanges) {
  StartRenderer();
  struct Step {
    const char* node;  // "edit", "button" or "none"
    const char* sent;  // "" for nothing
  } steps[] = {
      {"none", ""},          // starts not editable
      {"edit", "true"},      {"edit", ""},     // between two text fields
      {"button", "false"},   {"button", ""},
      {"edit", "true"},      {"none", "false"},  // focus cleared
      {"none", ""},
  };
  for (const Step& step : steps) {
    // Records are cleared at each step so that `sent` holds only this step's messages.
    frame_->ClearRecords();
    CefRefPtr<CefDOMNode> node;
    // For "none" the node stays null, as when focus is cleared.
    if (std::string(step.node) != "none") node = new Node(std::string(step.node) == "edit");
    app_->OnFocusedNodeChanged(browser_, frame_, node);
    const auto sent = frame_->sent_messages();
    // An empty `sent` string means no message is expected at this step.
    if (!*step.sent) {
      EXPECT_TRUE(sent.empty()) << step.node;
      continue;
    }
    ASSERT_EQ(sent.size(), 1u) << step.node;
    EXPECT_EQ(sent[0].target, PID_BROWSER);
    EXPECT_EQ(sent[0].message->GetName().ToString(), "ClientRenderer.FocusedNodeChanged");
    EXPECT_EQ(sent[0].message->GetArgumentList()->GetBool(0) ? "true" : "false",
              std::string(step.sent));
  }
}

// With crash reporting off, StartRenderer sets no crash keys. The query router handles cefQueryMsg
// and cefQueryCancelMsg but not "cefQuery".
TEST_F(RenderDelegatesTest, CrashKeysOnlyWhenReportingIsOnAndTheRouterAlways) {
  StartRenderer();
  EXPECT_TRUE(cef_sim::CrashKeyCalls().empty());
  EXPECT_TRUE(Receive("cefQueryMsg", {}));
  EXPECT_TRUE(Receive("cefQueryCancelMsg", {}));
  EXPECT_FALSE(Receive("cefQuery", {}));
  // The first app is released so that StartRenderer builds a new one, this time with crash
  // reporting enabled.
  app_ = nullptr;

  cef_sim::SetCrashReportingEnabled(true);
  StartRenderer();
  using Pair = std::pair<std::string, std::string>;
  // Six keys are set in the order small, medium, large, two of each, each value naming the
  // renderer.
  EXPECT_EQ(cef_sim::CrashKeyCalls(),
            (std::vector<Pair>{{"testkey_small1", "value1_small_renderer"},
                               {"testkey_small2", "value2_small_renderer"},
                               {"testkey_medium1", "value1_medium_renderer"},
                               {"testkey_medium2", "value2_medium_renderer"},
                               {"testkey_large1", "value1_large_renderer"},
                               {"testkey_large2", "value2_large_renderer"}}));
  // With crash reporting on, the router still handles its messages.
  EXPECT_TRUE(Receive("cefQueryMsg", {}));
}

}  // namespace
}  // namespace orvel_test
