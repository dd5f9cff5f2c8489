/*
 * Tests the simulated engine's entry points and browser-process lifecycle. It covers
 * CefExecuteProcess role selection, CefInitialize succeeding once per process, the standard,
 * external-pump and multi-threaded message loops, shutdown draining, preferences and request
 * contexts. TestApp serves as both the CefApp and its browser-process handler. It records the
 * process types it is shown, where context initialisation ran, and every OnScheduleMessagePumpWork
 * delay. EngineTest calls CefInitialize with a fixed argv kept alive in members; TearDown shuts
 * the engine down if it is still running and restores the INFO log level.
 */
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_request_context.h"
#include "platform/cef/cef_request_context_handler.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/sim/win_sim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/process_temp_dir.h"

namespace {

class TestApp : public CefApp, public CefBrowserProcessHandler {
 public:
  // Returns itself, so the browser-process callbacks land on the same object the tests inspect.
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }

  void OnBeforeCommandLineProcessing(const CefString& process_type,
                                     CefRefPtr<CefCommandLine> command_line) override {
    seen_types.push_back(process_type.ToString());
    // Overrides the switch: the initialize test's --remote-debugging-port=9222 ends as -1 in the
    // global command line.
    command_line->AppendSwitchWithValue("remote-debugging-port", "-1");
  }
  void OnRegisterCustomPreferences(cef_preferences_type_t type,
                                   CefPreferenceRegistrar* registrar) override {
    // Registers only for the global preference type. The default is an empty dictionary, which the
    // preference test reads back as VTYPE_DICTIONARY.
    if (type != CEF_PREFERENCES_TYPE_GLOBAL) return;
    CefRefPtr<CefValue> empty = CefValue::Create();
    empty->SetDictionary(CefDictionaryValue::Create());
    registrar->AddPreference("cefclient.window_restore", empty);
  }
  // Stores 1 on UI and 0 elsewhere; the initial -1 means the callback never ran.
  void OnContextInitialized() override { context_initialized_on_ui = CefCurrentlyOn(TID_UI); }
  void OnScheduleMessagePumpWork(int64_t delay_ms) override {
    std::lock_guard<std::mutex> lock(mutex_);
    schedule_requests_.push_back(delay_ms);
  }
  // The delays OnScheduleMessagePumpWork was called with since the last call.
  std::vector<int64_t> TakeScheduleRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swaps an empty vector in, so each delay is reported by exactly one call.
    return std::exchange(schedule_requests_, {});
  }

  std::vector<std::string> seen_types;
  std::atomic<int> context_initialized_on_ui{-1};

 private:
  std::mutex mutex_;
  std::vector<int64_t> schedule_requests_;
  IMPLEMENT_REFCOUNTING(TestApp);
};

// The pointers point into storage's strings, so storage must outlive the result and stay
// unmodified. The trailing nullptr follows the argv convention and is not counted in CefMainArgs's
// argc.
std::vector<char*> Argv(std::vector<std::string>& storage) {
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  return argv;
}

TEST(CefExecuteProcessTest, ChoosesTheRoleFromType) {
  CefRefPtr<TestApp> app(new TestApp);
  std::vector<std::string> browser{"app", "--url=https://exam.example/"};
  auto argv = Argv(browser);
  // Without --type this is the browser process: -1 tells the caller to go on to CefInitialize, yet
  // the global command line is already set from argv.
  EXPECT_EQ(CefExecuteProcess(CefMainArgs(2, argv.data()), app.get(), nullptr), -1);
  EXPECT_TRUE(app->seen_types.empty());  // the browser process is set up by CefInitialize
  EXPECT_EQ(CefCommandLine::GetGlobalCommandLine()->GetSwitchValue("url").ToString(),
            "https://exam.example/");

  std::vector<std::string> gpu{"app", "--type=gpu-process"};
  argv = Argv(gpu);
  // A subprocess type returns 0 after its command line is handed to OnBeforeCommandLineProcessing
  // with that type.
  EXPECT_EQ(CefExecuteProcess(CefMainArgs(2, argv.data()), app.get(), nullptr), 0);
  ASSERT_EQ(app->seen_types.size(), 1u);
  EXPECT_EQ(app->seen_types[0], "gpu-process");
}

// On Windows the main arguments hold only the instance: the engine takes the process's command
// line from the system, the same text the program reads.
class WindowsMainArgsTest : public ::testing::Test {
 protected:
  // Clears the simulated command line so it does not reach later tests.
  void TearDown() override { win_sim::Reset(); }
};

TEST_F(WindowsMainArgsTest, TheEngineReadsTheCommandLineTheSystemGives) {
  win_sim::SetCommandLine(
      L"\"C:\\Program Files\\Orvel\\OrvelCorvane.exe\" --orvel-json-preview=exam --use-views");
  // With only the module handle, the switches come from win_sim::SetCommandLine's text, quoted
  // path included.
  EXPECT_EQ(CefExecuteProcess(CefMainArgs(GetModuleHandleW(nullptr)), nullptr, nullptr), -1);
  CefRefPtr<CefCommandLine> global = CefCommandLine::GetGlobalCommandLine();
  EXPECT_EQ(global->GetSwitchValue("orvel-json-preview").ToString(), "exam");
  EXPECT_TRUE(global->HasSwitch("use-views"));
}

TEST(CefExecuteProcessTest, RendererWithoutChannelFails) {
  cef_sim::ScopedLogCapture capture;
  std::vector<std::string> renderer{"app", "--type=renderer"};
  auto argv = Argv(renderer);
  // A renderer started without its channel exits with 1 and logs an error.
  EXPECT_EQ(CefExecuteProcess(CefMainArgs(2, argv.data()), nullptr, nullptr), 1);
  EXPECT_TRUE(capture.Contains("without its channel", cef_logging::LOGGING_ERROR));
}

class EngineTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Shuts down only when still running, since several tests shut down themselves or never
    // initialise.
    if (cef_sim::EngineInitialized()) CefShutdown();
    cef_logging::SetMinLogLevel(cef_logging::LOGGING_INFO);
  }
  bool Initialize(CefSettings settings = CefSettings()) {
    std::vector<std::string> args{"app", "--remote-debugging-port=9222", "--lang=de"};
    // Copied into a member so argv_'s pointers stay valid after Initialize returns.
    storage_ = args;
    argv_ = Argv(storage_);
    return CefInitialize(CefMainArgs(3, argv_.data()), settings, app_.get(), nullptr);
  }

  CefRefPtr<TestApp> app_{new TestApp};
  std::vector<std::string> storage_;
  std::vector<char*> argv_;
};

TEST_F(EngineTest, RefusalIsInjectedOnceWithItsExitCode) {
  // CefInitialize succeeds only once per process, as this test checks, so each engine test needs a
  // process of its own.
  RUN_IN_FRESH_PROCESS();
  // The refusal applies to the next CefInitialize only: it fails with exit code 7, and the
  // following one succeeds and resets the code to 0.
  cef_sim::InjectInitializeRefusal(7);
  EXPECT_FALSE(Initialize());
  EXPECT_EQ(CefGetExitCode(), 7);
  EXPECT_FALSE(cef_sim::EngineInitialized());
  EXPECT_FALSE(CefPostTask(TID_UI, base::BindOnce([] {})));
  EXPECT_TRUE(Initialize());
  EXPECT_EQ(CefGetExitCode(), 0);
  EXPECT_FALSE(Initialize());  // twice
  CefShutdown();
  EXPECT_FALSE(Initialize());  // once per process, also after a shut-down
}

TEST_F(EngineTest, InitializeAppliesCommandLineSettingsAndContext) {
  RUN_IN_FRESH_PROCESS();
  CefSettings settings;
  settings.log_severity = LOGSEVERITY_WARNING;
  ASSERT_TRUE(Initialize(settings));
  // The browser process hands its command line over once, with an empty process type.
  EXPECT_EQ(app_->seen_types, std::vector<std::string>{""});
  auto global = CefCommandLine::GetGlobalCommandLine();
  EXPECT_EQ(global->GetSwitchValue("remote-debugging-port").ToString(), "-1");
  EXPECT_EQ(global->GetSwitchValue("lang").ToString(), "de");
  // log_severity WARNING raises the minimum level, so INFO is off and WARNING on.
  EXPECT_FALSE(LOG_IS_ON(INFO));
  EXPECT_TRUE(LOG_IS_ON(WARNING));

  EXPECT_TRUE(CefCurrentlyOn(TID_UI));  // the standard loop: UI is this thread
  EXPECT_EQ(app_->context_initialized_on_ui, 1);  // inside CefInitialize, on this thread
}

TEST_F(EngineTest, RunMessageLoopRunsUiTasksUntilQuit) {
  RUN_IN_FRESH_PROCESS();
  ASSERT_TRUE(Initialize());
  std::vector<int> order;
  // Tasks posted before the loop starts run in posting order.
  for (int i = 0; i < 3; ++i) CefPostTask(TID_UI, base::BindOnce([&order, i] { order.push_back(i); }));
  // The quit reaches UI by way of IO from another thread. Since UI is the initialising thread
  // under the standard loop, the quit is accepted.
  std::thread other([] {
    CefPostTask(TID_IO, base::BindOnce([] {
      CefPostTask(TID_UI, base::BindOnce([] { CefQuitMessageLoop(); }));
    }));
  });
  CefRunMessageLoop();
  other.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

  // Only the thread that initialised the engine may quit: another thread's request is refused.
  cef_sim::ScopedLogCapture capture;
  // A quit called directly on another thread is logged and ignored; the second run below proves it
  // was not queued either.
  std::thread quitter([] { CefQuitMessageLoop(); });
  quitter.join();
  EXPECT_TRUE(capture.Contains("thread that initialised the engine", cef_logging::LOGGING_ERROR));
  bool ran_after = false;
  CefPostTask(TID_UI, base::BindOnce([&ran_after] { ran_after = true; }));
  CefPostTask(TID_UI, base::BindOnce([] { CefQuitMessageLoop(); }));
  CefRunMessageLoop();
  EXPECT_TRUE(ran_after);  // the refused quit did not end this run early
}

// Shutdown runs pending UI and IO work, including the UI task the IO task posts: 1 + 10 + 100 =
// 111.
TEST_F(EngineTest, ShutdownRunsTheUiAndIoTasksStillPending) {
  RUN_IN_FRESH_PROCESS();
  ASSERT_TRUE(Initialize());
  std::atomic<int> ran{0};
  CefPostTask(TID_UI, base::BindOnce([&ran] { ran += 1; }));
  CefPostTask(TID_IO, base::BindOnce([&ran] {
    ran += 10;
    CefPostTask(TID_UI, base::BindOnce([&ran] { ran += 100; }));
  }));
  CefShutdown();
  EXPECT_EQ(ran, 111);
  EXPECT_FALSE(cef_sim::EngineInitialized());
}

// The external pump hears of the engine's work as the engine tells it: 0 when a task is queued,
// a delayed task's delay once when it is posted, nothing when it falls due, and after each slice
// the next work (0 when some is left, the time until the earliest delayed task, or nothing). One
// slice (CefDoMessageLoopWork) runs the UI thread's tasks, delayed ones now due included, until
// none is immediately runnable or about 10 ms have passed; it takes no Win32 message (the
// application's loop takes those: engine_win32_pump_test.cc).
struct ScheduleRow {
  const char* name;
  // Setup whose schedule requests are discarded before act runs.
  std::function<void()> before;  // its requests are not counted
  std::function<void()> act;
  // The exact delays expected from act, in order; empty means no request at all.
  std::vector<int64_t> requests;
};

// With external_message_pump, nothing runs UI tasks except CefDoMessageLoopWork or the cef_sim
// clock helpers, and every wish for work reaches OnScheduleMessagePumpWork.
TEST_F(EngineTest, ExternalPumpIsAskedForWorkAsTheEnginesPumpAsks) {
  RUN_IN_FRESH_PROCESS();
  CefSettings settings;
  settings.external_message_pump = 1;
  ASSERT_TRUE(Initialize(settings));
  EXPECT_EQ(app_->context_initialized_on_ui, 1);  // ran inside CefInitialize
  std::vector<int> ran;
  // Makes a task that appends n to ran, so a row can check which tasks a slice ran.
  auto record = [&ran](int n) { return base::BindOnce([&ran, n] { ran.push_back(n); }); };
  auto post_chain = [&] {
    CefPostTask(TID_UI, base::BindOnce([&] {
                  ran.push_back(1);
                  CefPostTask(TID_UI, record(2));
                }));
  };
  // A task that posts itself again each time it runs, until the time set.
  std::chrono::steady_clock::time_point reposting_until;
  // A std::function rather than a lambda, so the task it posts can call it again by name.
  std::function<void()> post_reposting = [&] {
    CefPostTask(TID_UI, base::BindOnce([&] {
                  ran.push_back(1);
                  if (std::chrono::steady_clock::now() < reposting_until) post_reposting();
                }));
  };
  const ScheduleRow rows[] = {
      {"a task is queued", nullptr, [&] { CefPostTask(TID_UI, record(1)); }, {0}},
      {"a task is queued from another thread", nullptr,
       [&] { std::thread([&] { CefPostTask(TID_UI, record(1)); }).join(); }, {0}},
      {"a delayed task is posted", nullptr,
       [&] { CefPostDelayedTask(TID_UI, record(1), 500); }, {500}},
      {"a delayed task falls due", [&] { CefPostDelayedTask(TID_UI, record(1), 500); },
       [&] {
         // Moves time without running anything. The task is now due on UI, the current thread, yet
         // no request is made.
         ASSERT_TRUE(cef_sim::AdvanceClockWithoutRunning(500));
         EXPECT_EQ(cef_sim::PendingTaskCountOnCurrentThread(), 1);
       },
       {}},
      // A task posted during a slice runs in it, and asks for nothing.
      {"a slice runs the tasks its tasks post", post_chain,
       [&] {
         CefDoMessageLoopWork();
         EXPECT_EQ(ran, (std::vector<int>{1, 2}));
       },
       {}},
      {"a slice runs a delayed task now due",
       [&] {
         CefPostDelayedTask(TID_UI, record(1), 500);
         ASSERT_TRUE(cef_sim::AdvanceClockWithoutRunning(500));
       },
       [&] {
         CefDoMessageLoopWork();
         EXPECT_EQ(ran, std::vector<int>{1});
       },
       {}},
      // A task that posts itself again keeps work immediately runnable: the slice ends on its
      // time, and asks for the rest. (Should it not end, the task stops after a safety limit.)
      {"a slice ends after about 10 ms",
       [&] {
         // The 5 s bound only stops the reposting if the slice never ends.
         reposting_until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         post_reposting();
       },
       [&] {
         CefDoMessageLoopWork();
         // Resets the bound, so a queued copy stops reposting when it next runs.
         reposting_until = {};
         EXPECT_GE(ran.size(), 2u);
       },
       {0}},
      // However a slice ends, it asks for the work left.
      {"a slice's task throws",
       [&] {
         // record(2) stays queued behind the throwing task, so the slice still asks for 0.
         CefPostTask(TID_UI, base::BindOnce([] { throw std::runtime_error("a task failed"); }));
         CefPostTask(TID_UI, record(2));
       },
       [&] { EXPECT_THROW(CefDoMessageLoopWork(), std::runtime_error); }, {0}},
      {"a slice leaves a delayed task",
       [&] {
         CefPostTask(TID_UI, record(1));
         CefPostDelayedTask(TID_UI, record(2), 500);
         // Due at 500 with the clock at 200: the slice asks for 500 - 200 = 300.
         ASSERT_TRUE(cef_sim::AdvanceClockWithoutRunning(200));
       },
       [&] { CefDoMessageLoopWork(); }, {300}},
      {"a slice's task posts a delayed task",
       [&] {
         // The table expects a single request of 40 for the delayed task posted inside the slice.
         CefPostTask(TID_UI, base::BindOnce([&] { CefPostDelayedTask(TID_UI, record(2), 40); }));
       },
       [&] { CefDoMessageLoopWork(); }, {40}},
      {"a slice leaves nothing", [&] { CefPostTask(TID_UI, record(1)); },
       [&] {
         CefDoMessageLoopWork();
         EXPECT_EQ(ran, std::vector<int>{1});
       },
       {}},
  };
  // Each row runs its setup, clears ran, drops the setup's requests, then measures act alone.
  for (const ScheduleRow& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.before) row.before();
    ran.clear();
    app_->TakeScheduleRequests();
    row.act();
    EXPECT_EQ(app_->TakeScheduleRequests(), row.requests);
    // Nothing of the row is left for the next.
    ASSERT_TRUE(cef_sim::AdvanceClock(10000));
    // Every delayed task of the row has run, so the next row starts with empty queues.
    EXPECT_EQ(cef_sim::PendingDelayedTaskCount(), 0u);
  }
}

// A task that throws leaves the engine's threads as they were: the UI thread runs no task, so
// another thread finds the engine idle, and a modal loop outside a task runs the engine's tasks.
TEST_F(EngineTest, TaskThatThrowsLeavesTheThreadsCountsRight) {
  RUN_IN_FRESH_PROCESS();
  CefSettings settings;
  settings.external_message_pump = 1;
  ASSERT_TRUE(Initialize(settings));
  CefPostTask(TID_UI, base::BindOnce([] { throw std::runtime_error("a task failed"); }));
  EXPECT_THROW(CefDoMessageLoopWork(), std::runtime_error);
  bool idle = false;
  // Run on another thread so the check does not itself run as the UI thread; true means the throw
  // left no task counted as running.
  std::thread([&idle] { idle = cef_sim::RunUntilIdle(std::chrono::seconds(2)); }).join();
  EXPECT_TRUE(idle);
  bool ran = false;
  CefPostTask(TID_UI, base::BindOnce([&ran] { ran = true; }));
  // A modal loop outside any task still runs the engine's queued UI task.
  EXPECT_TRUE(cef_sim::RunTaskInNativeLoop());
  EXPECT_TRUE(ran);
}

// multi_threaded_message_loop gives UI its own thread. Context initialisation runs there, so it is
// seen only after RunUntilIdle.
TEST_F(EngineTest, MultiThreadedLoopHasItsOwnUiThread) {
  RUN_IN_FRESH_PROCESS();
  CefSettings settings;
  settings.multi_threaded_message_loop = 1;
  ASSERT_TRUE(Initialize(settings));
  EXPECT_FALSE(CefCurrentlyOn(TID_UI));
  ASSERT_TRUE(cef_sim::RunUntilIdle());
  EXPECT_EQ(app_->context_initialized_on_ui, 1);
  cef_sim::ScopedLogCapture capture;
  // CefRunMessageLoop refuses this mode and logs an error instead of running.
  CefRunMessageLoop();  // not with this loop
  EXPECT_TRUE(capture.Contains("standard message loop", cef_logging::LOGGING_ERROR));
}

TEST_F(EngineTest, PreferencesAreRegisteredReadAndSet) {
  RUN_IN_FRESH_PROCESS();
  // No global manager exists before CefInitialize.
  EXPECT_FALSE(CefPreferenceManager::GetGlobalPreferenceManager());
  ASSERT_TRUE(Initialize());
  auto global = CefPreferenceManager::GetGlobalPreferenceManager();
  ASSERT_TRUE(global);
  ASSERT_TRUE(global->HasPreference("cefclient.window_restore"));
  EXPECT_EQ(global->GetPreference("cefclient.window_restore")->GetType(), VTYPE_DICTIONARY);

  CefRefPtr<CefValue> saved = CefValue::Create();
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  dict->SetString("state", "maximized");
  saved->SetDictionary(dict);
  CefString error;
  // A value of the registered type, a dictionary, is accepted.
  EXPECT_TRUE(global->SetPreference("cefclient.window_restore", saved, error)) << error;
  EXPECT_EQ(global->GetPreference("cefclient.window_restore")
                ->GetDictionary()
                ->GetString("state")
                .ToString(),
            "maximized");
  // GetAllPreferences nests dotted names into dictionaries, one level per segment.
  auto all = global->GetAllPreferences(false);
  EXPECT_EQ(all->GetDictionary("cefclient")->GetDictionary("window_restore")->GetString("state").ToString(),
            "maximized");

  auto context = CefRequestContext::GetGlobalContext();
  ASSERT_TRUE(context);
  CefRefPtr<CefValue> off = CefValue::Create();
  off->SetBool(false);
  struct {
    const char* name;
    CefRefPtr<CefValue> value;
    bool ok;
    const char* error;
  } cases[] = {
      {"autofill.enabled", off, true, ""},
      {"credentials_enable_service", off, true, ""},
      {"no.such.preference", off, false, "unregistered"},
      {"autofill.profile_enabled", saved, false, "type"},
  };
  // find("") returns 0, so the success rows pass for any error text, while failures must name the
  // cause.
  for (const auto& c : cases) {
    CefString e;
    EXPECT_EQ(context->SetPreference(c.name, c.value, e), c.ok) << c.name;
    EXPECT_NE(e.ToString().find(c.error), std::string::npos) << c.name << ": " << e;
  }
  EXPECT_FALSE(context->GetPreference("autofill.enabled")->GetBool());

  // Only the UI thread may set.
  std::thread([&] {
    CefString e;
    EXPECT_FALSE(context->SetPreference("autofill.enabled", off, e));
    EXPECT_NE(e.ToString().find("UI thread"), std::string::npos);
  }).join();
}

class ContextHandler : public CefRequestContextHandler {
 public:
  // Records the thread the callback ran on and keeps the context for comparison.
  void OnRequestContextInitialized(CefRefPtr<CefRequestContext> context) override {
    on_ui = CefCurrentlyOn(TID_UI);
    this->context = context;
  }
  bool on_ui = false;
  CefRefPtr<CefRequestContext> context;
  IMPLEMENT_REFCOUNTING(ContextHandler);
};

TEST_F(EngineTest, RequestContextsShareOrKeepTheirStorage) {
  RUN_IN_FRESH_PROCESS();
  ASSERT_TRUE(Initialize());
  CefRefPtr<ContextHandler> handler(new ContextHandler);
  auto global = CefRequestContext::GetGlobalContext();
  // One context shares storage with the global one; the other gets its own under a temporary cache
  // path.
  auto shared = CefRequestContext::CreateContext(global, handler.get());
  CefRequestContextSettings settings;
  const std::string own_path = (orvel_test::ProcessTempDir() / "own").string();
  settings.cache_path = own_path;
  auto own = CefRequestContext::CreateContext(settings, nullptr);
  ASSERT_TRUE(shared && own);
  EXPECT_TRUE(shared->IsSharingWith(global));
  EXPECT_FALSE(own->IsSharingWith(global));
  EXPECT_EQ(own->GetCachePath().ToString(), own_path);
  EXPECT_TRUE(own->HasPreference("autofill.enabled"));  // the engine's defaults

  // A content setting made through the shared context is visible through the global one, while the
  // separate context keeps the default.
  shared->SetContentSetting("https://exam.example/", "https://exam.example/",
                            CEF_CONTENT_SETTING_TYPE_POPUPS,
                            CEF_CONTENT_SETTING_VALUE_ALLOW);
  EXPECT_EQ(global->GetContentSetting("https://exam.example/", "https://exam.example/",
                                    CEF_CONTENT_SETTING_TYPE_POPUPS),
            CEF_CONTENT_SETTING_VALUE_ALLOW);
  EXPECT_EQ(own->GetContentSetting("https://exam.example/", "https://exam.example/",
                                    CEF_CONTENT_SETTING_TYPE_POPUPS),
            CEF_CONTENT_SETTING_VALUE_DEFAULT);

  // The handler's callback is queued rather than called inside CreateContext, and it runs on UI
  // during RunUntilIdle.
  EXPECT_FALSE(handler->context);
  ASSERT_TRUE(cef_sim::RunUntilIdle());
  EXPECT_TRUE(handler->on_ui);
  EXPECT_TRUE(handler->context->IsSame(shared));
  // Clears the reference the handler took in its callback.
  handler->context = nullptr;
}

TEST(CefCreateNewTempDirectoryTest, CreatesAFreshFolderWithThePrefix) {
  CefString a, b;
  ASSERT_TRUE(CefCreateNewTempDirectory("scoped_dir", a));
  ASSERT_TRUE(CefCreateNewTempDirectory("scoped_dir", b));
  // Two calls with one prefix give two distinct folders.
  EXPECT_NE(a.ToString(), b.ToString());
  boost::filesystem::path path(a.ToString());
  EXPECT_TRUE(boost::filesystem::is_directory(path));
  // rfind(prefix, 0) == 0 checks that the folder name starts with the prefix.
  EXPECT_EQ(path.filename().string().rfind("scoped_dir", 0), 0u);
  // Both folders are removed, since nothing else deletes them.
  boost::filesystem::remove_all(path);
  boost::filesystem::remove_all(b.ToString());
}

}  // namespace
