/*
 * Tests that a process takes its role from the exact value of the --type switch, and that the
 * browser-process application passes each engine callback to an ordered set of delegates.
 * Recording delegates append "name:event" entries to one log vector owned by the test, so the
 * log's order is the order of the calls. Notifications reach every delegate, while the relaunch
 * and default-client queries stop at the first delegate that answers. The application also adds
 * switches only to the browser process's command line, sets the message loop mode in CefSettings,
 * and hands scheduling requests to an external pump once one exists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cef/cef_command_line.h"
#include "platform/cef/sim/engine_threads.h"
#include "shell/browser_process_app.h"
#include "shell/main_message_loop_external_pump.h"
#include "shell/orvel_browser_delegate.h"
#include "shell/renderer_process_app.h"
#include "startup/browser_delegates.h"

namespace {

// Parses the whole string, program name included, so each case starts from a fresh command line
// with no switches left over from another case.
CefRefPtr<CefCommandLine> CommandLine(const std::string& text) {
  auto command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromString(text);
  return command_line;
}

// No --type switch means the browser process. Only the exact lowercase value "renderer" gives the
// renderer role, so an empty value or "Renderer" falls to OtherProcess, like any other type.
TEST(GetProcessTypeTest, RoleFromTheTypeSwitch) {
  const struct {
    const char* command_line;
    client::ProcessType expected;
  } cases[] = {
      {"OrvelCorvane.exe", client::BrowserProcess},
      {"OrvelCorvane.exe --url=https://a.example/", client::BrowserProcess},
      {"OrvelCorvane.exe --type=renderer", client::RendererProcess},
      {"OrvelCorvane.exe --type=gpu-process", client::OtherProcess},
      {"OrvelCorvane.exe --type=utility --utility-sub-type=network", client::OtherProcess},
      {"OrvelCorvane.exe --type=", client::OtherProcess},
      {"OrvelCorvane.exe --type=Renderer", client::OtherProcess},
  };
  for (const auto& c : cases) {
    // Streaming the command line into the failure message names the case that failed.
    EXPECT_EQ(client::GetProcessType(CommandLine(c.command_line)), c.expected) << c.command_line;
  }
}

// Records the calls it receives, in a log shared by several delegates.
class RecordingBrowserDelegate : public client::BrowserProcessDelegate {
 public:
  // relaunch is what OnAlreadyRunningAppRelaunch returns and client is what GetDefaultClient
  // returns; with the defaults the delegate declines both queries.
  RecordingBrowserDelegate(std::string name,
                           std::vector<std::string>* log,
                           bool relaunch = false,
                           CefRefPtr<CefClient> client = nullptr)
      : name_(std::move(name)), log_(log), relaunch_(relaunch), client_(client) {}

  void OnBeforeCommandLineProcessing(CefRefPtr<client::BrowserProcessApp>,
                                     CefRefPtr<CefCommandLine> command_line) override {
    // Records the full command line string, so a test can see whether the application's own
    // switches were added before the delegates were called.
    log_->push_back(name_ + ":cmd:" + command_line->GetCommandLineString().ToString());
  }
  void OnContextInitialized(CefRefPtr<client::BrowserProcessApp>) override {
    log_->push_back(name_ + ":context");
  }
  bool OnAlreadyRunningAppRelaunch(CefRefPtr<client::BrowserProcessApp>,
                                   CefRefPtr<CefCommandLine>,
                                   const CefString&) override {
    log_->push_back(name_ + ":relaunch");
    // Returning true ends the query: per the ordering test, delegates after this one are not
    // asked.
    return relaunch_;
  }
  CefRefPtr<CefClient> GetDefaultClient(CefRefPtr<client::BrowserProcessApp>) override {
    log_->push_back(name_ + ":client");
    // A null client lets the application move on to the next delegate.
    return client_;
  }

 private:
  std::string name_;
  // Not owned: it points at a vector in the test body, which every delegate appends to.
  std::vector<std::string>* log_;
  bool relaunch_;
  CefRefPtr<CefClient> client_;
  IMPLEMENT_REFCOUNTING(RecordingBrowserDelegate);
};

// An empty client, used only to compare pointers with what GetDefaultClient returns.
class TestClient : public CefClient {
  IMPLEMENT_REFCOUNTING(TestClient);
};

// The engine's callbacks reach the application on the UI thread: the test's thread.
class BrowserProcessAppTest : public testing::Test {
 protected:
  // Built before each test body and destroyed after it, so the simulated engine threads exist for
  // every call the test makes.
  cef_sim::ScopedEngineThreads threads_;
};

TEST_F(BrowserProcessAppTest, CallsDelegatesInTheOrderTheyWereAdded) {
  std::vector<std::string> log;
  // Made in reverse order, so allocation order cannot explain the call order.
  CefRefPtr<RecordingBrowserDelegate> c = new RecordingBrowserDelegate("c", &log);
  CefRefPtr<RecordingBrowserDelegate> b = new RecordingBrowserDelegate("b", &log, true);
  CefRefPtr<RecordingBrowserDelegate> a = new RecordingBrowserDelegate("a", &log);
  client::BrowserDelegateSet delegates;
  // Add returns true for a delegate not yet in the set.
  EXPECT_TRUE(delegates.Add(a));
  EXPECT_TRUE(delegates.Add(b));
  EXPECT_TRUE(delegates.Add(c));
  EXPECT_FALSE(delegates.Add(a));  // a second time keeps its first place only
  CefRefPtr<client::BrowserProcessApp> app = new client::BrowserProcessApp(std::move(delegates));

  // A notification goes to all three delegates, in the order a, b, c given to Add, and not in the
  // order they were made.
  app->OnContextInitialized();
  EXPECT_EQ(log, (std::vector<std::string>{"a:context", "b:context", "c:context"}));

  log.clear();
  // a returns false and b returns true, so the query stops at b: c is never asked and the result
  // is true.
  EXPECT_TRUE(app->OnAlreadyRunningAppRelaunch(CommandLine("x"), "C:\\"));
  EXPECT_EQ(log, (std::vector<std::string>{"a:relaunch", "b:relaunch"}));
}

TEST_F(BrowserProcessAppTest, DefaultClientIsTheFirstOneGiven) {
  std::vector<std::string> log;
  CefRefPtr<CefClient> first = new TestClient();
  CefRefPtr<CefClient> second = new TestClient();
  client::BrowserDelegateSet delegates;
  delegates.Add(new RecordingBrowserDelegate("none", &log));
  delegates.Add(new RecordingBrowserDelegate("first", &log, false, first));
  delegates.Add(new RecordingBrowserDelegate("second", &log, false, second));
  CefRefPtr<client::BrowserProcessApp> app = new client::BrowserProcessApp(std::move(delegates));

  // "none" returns null, so the answer comes from "first"; "second" is never asked, as the two log
  // entries show.
  EXPECT_EQ(app->GetDefaultClient().get(), first.get());
  EXPECT_EQ(log, (std::vector<std::string>{"none:client", "first:client"}));
  // Every delegate here returns false, so the relaunch query is not handled.
  EXPECT_FALSE(app->OnAlreadyRunningAppRelaunch(CommandLine("x"), ""));
  // The same object serves as the browser-process handler, and a browser-process app has no
  // render-process handler.
  EXPECT_EQ(app->GetBrowserProcessHandler().get(), app.get());
  EXPECT_EQ(app->GetRenderProcessHandler().get(), nullptr);
}

TEST_F(BrowserProcessAppTest, CommandLineAdditionsForTheBrowserProcess) {
  const struct {
    const char* given;
    const char* expected_added;  // switches appended by the application itself
  } cases[] = {
      {"", ""},
      {"--off-screen-rendering-enabled", " --disable-gpu --disable-gpu-compositing"},
      {"--off-screen-rendering-enabled --shared-texture-enabled", ""},
      {"--off-screen-rendering-enabled --enable-gpu", ""},
      {"--use-views", " --top-chrome-md=non-material"},
      {"--use-views --top-chrome-md=material", ""},
  };
  for (const auto& c : cases) {
    // A fresh log and application per case keep one case's entries out of the next.
    std::vector<std::string> log;
    client::BrowserDelegateSet delegates;
    delegates.Add(new RecordingBrowserDelegate("d", &log));
    CefRefPtr<client::BrowserProcessApp> app = new client::BrowserProcessApp(std::move(delegates));
    auto command_line = CommandLine(std::string("app.exe ") + c.given);
    const std::string before = command_line->GetCommandLineString().ToString();

    // An empty process type stands for the browser process, the only one whose line is changed.
    app->OnBeforeCommandLineProcessing("", command_line);
    EXPECT_EQ(command_line->GetCommandLineString().ToString(), before + c.expected_added)
        << c.given;
    // The delegates see the line with the application's additions.
    EXPECT_EQ(log, std::vector<std::string>{"d:cmd:" + before + c.expected_added}) << c.given;

    // Sub-processes are left alone.
    log.clear();
    auto renderer_line = CommandLine(std::string("app.exe ") + c.given);
    // For "renderer" the line is left as parsed and no delegate is called, even for cases where
    // the browser process gets additions.
    app->OnBeforeCommandLineProcessing("renderer", renderer_line);
    EXPECT_EQ(renderer_line->GetCommandLineString().ToString(), before);
    EXPECT_TRUE(log.empty());
  }
}

// When both switches are given, the multi-threaded loop wins and the external pump stays off.
TEST_F(BrowserProcessAppTest, PopulateSettingsPrefersTheMultiThreadedLoop) {
  const struct {
    const char* given;
    int multi_threaded;
    int external_pump;
  } cases[] = {
      {"", 0, 0},
      {"--multi-threaded-message-loop", 1, 0},
      {"--external-message-pump", 0, 1},
      {"--multi-threaded-message-loop --external-message-pump", 1, 0},
  };
  for (const auto& c : cases) {
    CefSettings settings;
    // A field unrelated to the message loop, checked below to still hold its value after
    // PopulateSettings.
    settings.cookieable_schemes_list = "keep";
    client::BrowserProcessApp::PopulateSettings(CommandLine(std::string("app.exe ") + c.given),
                                                settings);
    EXPECT_EQ(settings.multi_threaded_message_loop, c.multi_threaded) << c.given;
    EXPECT_EQ(settings.external_message_pump, c.external_pump) << c.given;
    EXPECT_EQ(settings.cookieable_schemes_list.ToString(), "keep");
  }
}

// An external pump that only records the scheduling requests it receives.
class RecordingPump : public client::MainMessageLoopExternalPump {
 public:
  // Records each delay instead of scheduling work.
  void OnScheduleMessagePumpWork(int64_t delay_ms) override { requests.push_back(delay_ms); }
  std::vector<int64_t> requests;

 protected:
  // The timer hooks do nothing, so no real timer is ever started.
  void SetTimer(int64_t) override {}
  void KillTimer() override {}
  bool IsTimerPending() override { return false; }
};

TEST_F(BrowserProcessAppTest, SchedulingRequestsGoToTheExternalPumpOnly) {
  CefRefPtr<client::BrowserProcessApp> app =
      new client::BrowserProcessApp(client::BrowserDelegateSet());
  // Made before any pump exists, so this request is dropped and does not show up in the recorded
  // list.
  app->OnScheduleMessagePumpWork(5);  // no pump: nothing happens
  RecordingPump pump;
  // Once the pump is constructed, the application's requests reach it in order; a delay of 0 is
  // passed on as given.
  app->OnScheduleMessagePumpWork(7);
  app->OnScheduleMessagePumpWork(0);
  EXPECT_EQ(pump.requests, (std::vector<int64_t>{7, 0}));
}

TEST_F(BrowserProcessAppTest, ProductDelegatesBeginWithTheSwitchDelegate) {
  client::BrowserDelegateSet delegates;
  // Fills the set with the product's delegates.
  client::CreateBrowserDelegates(delegates);
  ASSERT_FALSE(delegates.empty());
  // dynamic_cast gives null unless the first delegate in the set is an OrvelBrowserDelegate.
  EXPECT_NE(dynamic_cast<client::OrvelBrowserDelegate*>(delegates.begin()->get()), nullptr);
}

}  // namespace
