// The browser process starts a renderer as a real child process (this executable again, with
// "--type=renderer"), and process messages cross a real socket in both directions.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_shared_process_message_builder.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/sim_browser.h"

#include "tests/support/fresh_process.h"

namespace {

// The renderer side: answers "ping" with "pong", echoing the arguments and adding what the
// renderer process knows about itself.
class EchoRenderer : public CefApp, public CefRenderProcessHandler {
 public:
  // Returning this routes the renderer-side callbacks below to this object.
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }

  // Keeps the greeting from the dictionary passed to StartRenderer, or the empty string when none
  // was passed, so each pong can report it.
  void OnBrowserCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefDictionaryValue> extra) override {
    greeting_ = extra ? extra->GetString("greeting").ToString() : "";
  }

  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefProcessId source, CefRefPtr<CefProcessMessage> message) override {
    // "exit" ends the child at once, with argument 0 as its exit code and no cleanup; the
    // termination test uses it to get exit code 3.
    if (message->GetName().ToString() == "exit") _exit(message->GetArgumentList()->GetInt(0));
    // "smr" is answered before the source check below, whichever process sent it.
    if (message->GetName().ToString() == "smr") {
      // Answers with the bytes reversed, in a memory message of its own.
      CefRefPtr<CefSharedMemoryRegion> region = message->GetSharedMemoryRegion();
      // The answer region has the same size, and output byte i is input byte size-1-i: for 4096
      // bytes, out[0] is in[4095].
      auto builder = CefSharedProcessMessageBuilder::Create("smr-answer", region->Size());
      const auto* in = static_cast<const unsigned char*>(region->Memory());
      auto* out = static_cast<unsigned char*>(builder->Memory());
      for (size_t i = 0; i < region->Size(); ++i) out[i] = in[region->Size() - 1 - i];
      frame->SendProcessMessage(PID_BROWSER, builder->Build());
      return true;
    }
    // Every message that is not a ping from the browser returns false, so "other" gets no answer.
    if (message->GetName().ToString() != "ping" || source != PID_BROWSER) return false;
    CefRefPtr<CefProcessMessage> answer = CefProcessMessage::Create("pong");
    // Argument layout of the pong: 0 the whole ping list echoed, 1 this child's pid, 2 whether
    // this runs on the renderer thread, 3 the greeting, 4 the browser's identifier, 5 whether the
    // frame is the main one, 6 the switch added by the browser, 7 whether INFO logging is on.
    CefRefPtr<CefListValue> args = answer->GetArgumentList();
    args->SetList(0, message->GetArgumentList());
    args->SetInt(1, static_cast<int>(getpid()));
    args->SetBool(2, CefCurrentlyOn(TID_RENDERER));
    args->SetString(3, greeting_);
    args->SetInt(4, browser->GetIdentifier());
    args->SetBool(5, frame && frame->IsMain());
    args->SetString(6, CefCommandLine::GetGlobalCommandLine()->GetSwitchValue("test-switch"));
    // The browser starts at WARNING severity, so this is expected to be false in the child.
    args->SetBool(7, LOG_IS_ON(INFO));
    frame->SendProcessMessage(PID_BROWSER, answer);
    return true;
  }

 private:
  // Set in OnBrowserCreated and read on every ping.
  std::string greeting_;
  IMPLEMENT_REFCOUNTING(EchoRenderer);
};

// The browser side: adds a switch to every child process.
class BrowserApp : public CefApp, public CefBrowserProcessHandler {
 public:
  // Returning this makes every child launch pass through OnBeforeChildProcessLaunch.
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
  // Sees each child's command line before it starts. The expectation checks that only renderers
  // are launched, and the appended switch is what the renderer reads back as argument 6.
  void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> command_line) override {
    EXPECT_EQ(command_line->GetSwitchValue("type").ToString(), "renderer");
    command_line->AppendSwitchWithValue("test-switch", "from the browser");
  }

 private:
  IMPLEMENT_REFCOUNTING(BrowserApp);
};

// Collects every process message that reaches the browser side. The mutex guards the list, so
// messages() can be called while answers are being added.
class RecordingClient : public CefClient {
 public:
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) override {
    // Answers must be delivered on the UI thread and come only from a renderer.
    EXPECT_TRUE(CefCurrentlyOn(TID_UI));
    EXPECT_EQ(source, PID_RENDERER);
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(message);
    return true;
  }
  // Returns a copy made under the lock, so callers can walk it without holding the mutex.
  std::vector<CefRefPtr<CefProcessMessage>> messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::vector<CefRefPtr<CefProcessMessage>> messages_;
  IMPLEMENT_REFCOUNTING(RecordingClient);
};

// Runs UI tasks on this thread until `count` messages arrived, at most 30 seconds.
bool PumpUntil(RecordingClient* client, size_t count) {
  // The 30-second cap makes a dead or silent child fail the test instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (client->messages().size() < count && std::chrono::steady_clock::now() < deadline) {
    // Answers are delivered by tasks on this thread, so they have to be run here; the wait then
    // sleeps up to 20 ms for a new task before the count is checked again.
    cef_sim::RunPendingTasksOnCurrentThread();
    cef_sim::WaitForTaskOnCurrentThread(std::chrono::milliseconds(20));
  }
  // Counts once more, so answers that arrive right at the deadline still pass.
  return client->messages().size() >= count;
}

class RendererProcessTest : public ::testing::Test {
 protected:
  // The engine starts once per process: each test runs in a process of its own.
  void SetUp() override {
    // The parent process only launches the child and returns here; only the child that runs the
    // test body initializes the engine.
    if (!orvel_test::InFreshProcessChild()) return;
    CefSettings settings;
    // WARNING is the severity the renderer is expected to inherit, which is why its pongs report
    // INFO logging as off.
    settings.log_severity = LOGSEVERITY_WARNING;
    // BrowserApp is passed here so that renderer launches go through its
    // OnBeforeChildProcessLaunch.
    ASSERT_TRUE(CefInitialize(CefMainArgs(), settings, new BrowserApp, nullptr));
  }
  void TearDown() override {
    // The parent never initialized the engine, and some tests shut it down themselves, so shutdown
    // runs only when it is still up.
    if (cef_sim::EngineInitialized()) CefShutdown();
  }
};

TEST_F(RendererProcessTest, RendererChildAnswersInOrder) {
  RUN_IN_FRESH_PROCESS();
  // Identifier 5 is what each pong must echo in argument 4 and what StopRenderer is given at the
  // end.
  CefRefPtr<cef_sim::SimBrowser> browser = cef_sim::SimBrowser::Create(5);
  CefRefPtr<RecordingClient> client(new RecordingClient);
  browser->SetClient(client.get());
  CefRefPtr<CefDictionaryValue> extra = CefDictionaryValue::Create();
  // Non-ASCII text checks that strings cross the socket unchanged.
  extra->SetString("greeting", "Grüße");
  // The dictionary reaches the renderer's OnBrowserCreated as its extra info.
  ASSERT_TRUE(cef_sim::StartRenderer(browser, extra));
  ASSERT_EQ(cef_sim::RendererProcessIds().size(), 1u);
  const int child = cef_sim::RendererProcessIds()[0];
  // The renderer must be a separate process, not a thread of this one.
  EXPECT_NE(child, getpid());

  constexpr int kCount = 25;
  // The bytes include 0 and 255, so binary values at both ends of the byte range must survive.
  const unsigned char bytes[] = {0, 1, 2, 255};
  // Each of the 25 pings carries an int, a double, a binary value and a nested dictionary, all
  // echoed back.
  for (int i = 0; i < kCount; ++i) {
    CefRefPtr<CefProcessMessage> ping = CefProcessMessage::Create("ping");
    CefRefPtr<CefListValue> args = ping->GetArgumentList();
    args->SetInt(0, i);
    args->SetDouble(1, i + 0.5);
    args->SetBinary(2, CefBinaryValue::Create(bytes, sizeof(bytes)));
    CefRefPtr<CefDictionaryValue> nested = CefDictionaryValue::Create();
    nested->SetString("text", "Prüfung ✓");
    args->SetDictionary(3, nested);
    browser->GetMainFrame()->SendProcessMessage(PID_RENDERER, ping);
  }
  // A message the renderer does not handle gets no answer.
  browser->GetMainFrame()->SendProcessMessage(PID_RENDERER, CefProcessMessage::Create("other"));

  // Waits for 25 answers. The exact size check below then shows that "other" added none, at least
  // by the time the 25th arrived.
  ASSERT_TRUE(PumpUntil(client.get(), kCount));
  auto answers = client->messages();
  ASSERT_EQ(answers.size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    CefRefPtr<CefListValue> args = answers[i]->GetArgumentList();
    EXPECT_EQ(answers[i]->GetName().ToString(), "pong");
    CefRefPtr<CefListValue> echo = args->GetList(0);
    ASSERT_TRUE(echo);
    // Answer i carrying ping i shows that order held across the socket in both directions.
    EXPECT_EQ(echo->GetInt(0), i);  // first in, first out
    EXPECT_DOUBLE_EQ(echo->GetDouble(1), i + 0.5);
    ASSERT_TRUE(echo->GetBinary(2));
    EXPECT_TRUE(echo->GetBinary(2)->IsEqual(CefBinaryValue::Create(bytes, sizeof(bytes))));
    EXPECT_EQ(echo->GetDictionary(3)->GetString("text").ToString(), "Prüfung ✓");
    EXPECT_EQ(args->GetInt(1), child);
    EXPECT_TRUE(args->GetBool(2));
    EXPECT_EQ(args->GetString(3).ToString(), "Grüße");
    EXPECT_EQ(args->GetInt(4), 5);
    EXPECT_TRUE(args->GetBool(5));
    EXPECT_EQ(args->GetString(6).ToString(), "from the browser");
    EXPECT_FALSE(args->GetBool(7));  // the browser's log severity reached the child
  }
  // The browser keeps its own record of received messages, which must hold the same 25 pongs.
  EXPECT_EQ(browser->received_messages().size(), static_cast<size_t>(kCount));
  // StopRenderer gives the child's exit code, 0 after a requested stop, and drops its pid from the
  // list.
  EXPECT_EQ(cef_sim::StopRenderer(5), 0);
  EXPECT_TRUE(cef_sim::RendererProcessIds().empty());
}

TEST_F(RendererProcessTest, MemoryMessagesCrossBothWays) {
  RUN_IN_FRESH_PROCESS();
  CefRefPtr<cef_sim::SimBrowser> browser = cef_sim::SimBrowser::Create(6);
  CefRefPtr<RecordingClient> client(new RecordingClient);
  browser->SetClient(client.get());
  ASSERT_TRUE(cef_sim::StartRenderer(browser, nullptr));
  // The region holds 4096 bytes, each set to i*7 cut to one byte: i=40 gives 280, stored as 24.
  auto builder = CefSharedProcessMessageBuilder::Create("smr", 4096);
  auto* memory = static_cast<unsigned char*>(builder->Memory());
  for (size_t i = 0; i < 4096; ++i) memory[i] = static_cast<unsigned char>(i * 7);
  // The bytes travel in the shared region, not in an argument list.
  browser->GetMainFrame()->SendProcessMessage(PID_RENDERER, builder->Build());
  ASSERT_TRUE(PumpUntil(client.get(), 1));
  CefRefPtr<CefProcessMessage> answer = client->messages()[0];
  EXPECT_EQ(answer->GetName().ToString(), "smr-answer");
  // A message built from a memory region has no argument list.
  EXPECT_FALSE(answer->GetArgumentList());
  CefRefPtr<CefSharedMemoryRegion> region = answer->GetSharedMemoryRegion();
  ASSERT_TRUE(region);
  ASSERT_EQ(region->Size(), 4096u);
  const auto* bytes = static_cast<const unsigned char*>(region->Memory());
  for (size_t i = 0; i < 4096; ++i) {
    // The answer is reversed, so byte i holds what the sender wrote at 4095-i: byte 0 is 4095*7 =
    // 28665, cut to one byte 249.
    ASSERT_EQ(bytes[i], static_cast<unsigned char>((4095 - i) * 7)) << i;
  }
}

// Not a fixture test, so it starts the engine itself with a subprocess path that does not exist.
TEST(RendererLaunchTest, MissingExecutableIsRefusedWithALogLine) {
  RUN_IN_FRESH_PROCESS();
  CefSettings settings;
  settings.browser_subprocess_path = "/nonexistent/renderer";
  ASSERT_TRUE(CefInitialize(CefMainArgs(), settings, nullptr, nullptr));
  {
    // The capture is scoped, so only lines logged while the launch is tried are examined.
    cef_sim::ScopedLogCapture capture;
    CefRefPtr<cef_sim::SimBrowser> browser = cef_sim::SimBrowser::Create(9);
    // The failed launch returns false, logs at error level and records no pid.
    EXPECT_FALSE(cef_sim::StartRenderer(browser, nullptr));
    EXPECT_TRUE(capture.Contains("Cannot start the renderer process", cef_logging::LOGGING_ERROR));
    EXPECT_TRUE(cef_sim::RendererProcessIds().empty());
  }
  // Shuts down explicitly, since no fixture TearDown runs for this test.
  CefShutdown();
}

TEST_F(RendererProcessTest, ShutdownEndsRunningRenderers) {
  RUN_IN_FRESH_PROCESS();
  CefRefPtr<cef_sim::SimBrowser> a = cef_sim::SimBrowser::Create(1);
  CefRefPtr<cef_sim::SimBrowser> b = cef_sim::SimBrowser::Create(2);
  ASSERT_TRUE(cef_sim::StartRenderer(a, nullptr));
  ASSERT_TRUE(cef_sim::StartRenderer(b, nullptr));
  // A second start for a browser that already has a renderer is refused and adds no pid.
  EXPECT_FALSE(cef_sim::StartRenderer(a, nullptr));  // one renderer per browser
  auto pids = cef_sim::RendererProcessIds();
  ASSERT_EQ(pids.size(), 2u);
  CefShutdown();
  // Signal 0 only checks that the pid still exists; a nonzero result means the child was ended and
  // reaped by shutdown.
  for (int pid : pids) EXPECT_NE(::kill(pid, 0), 0) << pid;  // reaped
}

// Each case ends a renderer without StopRenderer and checks the status the browser is told and the
// exit code StopRenderer reports afterwards.
TEST_F(RendererProcessTest, RendererThatEndsOnItsOwnIsReported) {
  RUN_IN_FRESH_PROCESS();
  struct {
    const char* how;
    cef_termination_status_t status;
    int exit_code;
  } cases[] = {
      {"exit", TS_ABNORMAL_TERMINATION, 3},
      {"kill", TS_PROCESS_WAS_KILLED, -1},
      {"segv", TS_PROCESS_CRASHED, -1},
  };
  // The ids start at 11 because of the pre-increment, and each case gets a fresh browser so the
  // one-renderer-per-browser rule does not refuse it.
  int id = 10;
  for (const auto& c : cases) {
    CefRefPtr<cef_sim::SimBrowser> browser = cef_sim::SimBrowser::Create(++id);
    std::vector<cef_termination_status_t> observed;
    browser->SetRendererTerminationObserver(
        [&observed](cef_termination_status_t s) { observed.push_back(s); });
    ASSERT_TRUE(cef_sim::StartRenderer(browser, nullptr));
    // Index 0 is this case's child only because the previous case's StopRenderer removed its own
    // pid.
    const int pid = cef_sim::RendererProcessIds()[0];
    if (std::string(c.how) == "exit") {
      CefRefPtr<CefProcessMessage> exit = CefProcessMessage::Create("exit");
      exit->GetArgumentList()->SetInt(0, 3);
      browser->GetMainFrame()->SendProcessMessage(PID_RENDERER, exit);
    } else {
      ::kill(pid, std::string(c.how) == "kill" ? SIGKILL : SIGSEGV);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The termination observer runs only when this thread runs its pending tasks, so tasks are
    // pumped until it fires or 30 seconds pass.
    while (observed.empty() && std::chrono::steady_clock::now() < deadline) {
      cef_sim::RunPendingTasksOnCurrentThread();
      cef_sim::WaitForTaskOnCurrentThread(std::chrono::milliseconds(20));
    }
    // An exit with code 3 is reported as abnormal termination, SIGKILL as killed and SIGSEGV as
    // crashed, each exactly once.
    EXPECT_EQ(observed, std::vector<cef_termination_status_t>{c.status}) << c.how;
    EXPECT_EQ(browser->renderer_terminations().size(), 1u) << c.how;
    // Called after the child already ended, StopRenderer still returns its exit code: 3 for the
    // exit case, -1 for both signals.
    EXPECT_EQ(cef_sim::StopRenderer(id), c.exit_code) << c.how;
  }
}

}  // namespace

// Runs first in every process, because the browser launches renderers by starting this same
// executable.
int main(int argc, char** argv) {
  // Started again as a renderer, this executable runs the renderer's role and ends.
  CefRefPtr<CefApp> app(new EchoRenderer);
  // A non-negative result means this process was a renderer child that has finished; a negative
  // one means it is the test process.
  const int exit_code = CefExecuteProcess(CefMainArgs(argc, argv), app, nullptr);
  if (exit_code >= 0) return exit_code;
  // The renderer app is only used in children, so the test process drops its reference before
  // running the tests.
  app = nullptr;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
