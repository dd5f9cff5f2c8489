// Thread contracts: a system callback reached on the thread it states runs, and reached on any
// other thread stops the process, under each of the three main message loops.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "config/orvel_configuration.h"
#include "lockdown/orvel_av_capture_manager.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/win/sim/win_sim.h"
#include "shell/browser_process_app.h"
#include "shell/main_message_loop_external_pump_win.h"
#include "shell/main_message_loop_multithreaded_win.h"
#include "shell/main_message_loop_std.h"
#include "shell/renderer_process_app.h"
#include "shell/root_window_manager.h"
#include "tests/support/system_state.h"

namespace {

enum class LoopMode { kStandard, kMultiThreaded, kExternalPump };
enum class On { kMainThread, kUiThread, kIoThread, kRendererThread, kOtherThread };

const char* Name(LoopMode mode) {
  switch (mode) {
    case LoopMode::kStandard: return "standard loop";
    case LoopMode::kMultiThreaded: return "multi-threaded loop";
    case LoopMode::kExternalPump: return "external pump";
  }
  return "";
}

const char* Name(On thread) {
  switch (thread) {
    case On::kMainThread: return "main thread";
    case On::kUiThread: return "UI thread";
    case On::kIoThread: return "IO thread";
    case On::kRendererThread: return "renderer thread";
    case On::kOtherThread: return "another thread";
  }
  return "";
}

cef_sim::EngineThreadsOptions Options(LoopMode mode) {
  cef_sim::EngineThreadsOptions options;
  options.dedicated_ui_thread = mode == LoopMode::kMultiThreaded;
  return options;
}

// A browser process under one loop mode: the engine's threads and the main loop, made on the
// calling thread (the main thread; with the standard loop and the external pump also the UI
// thread, as in the product).
class LoopModeProcess {
 public:
  explicit LoopModeProcess(LoopMode mode) : mode_(mode), threads_(Options(mode)) {
    switch (mode) {
      case LoopMode::kStandard:
        loop_ = std::make_unique<client::MainMessageLoopStd>();
        break;
      case LoopMode::kMultiThreaded:
        loop_ = std::make_unique<client::MainMessageLoopMultithreadedWin>();
        break;
      case LoopMode::kExternalPump:
        loop_ = client::MainMessageLoopExternalPumpWin::Create();
        break;
    }
  }

  // Runs the task on the thread and waits for it (at most ten seconds); false when it did not
  // finish.
  bool RunOn(On thread, std::function<void()> task) {
    const bool ui_is_main = mode_ != LoopMode::kMultiThreaded;
    switch (thread) {
      case On::kMainThread:
        task();
        return true;
      case On::kUiThread:
        if (ui_is_main) {
          task();
          return true;
        }
        return PostAndWait(TID_UI, std::move(task));
      case On::kIoThread:
        return PostAndWait(TID_IO, std::move(task));
      case On::kRendererThread:
        return PostAndWait(TID_RENDERER, std::move(task));
      case On::kOtherThread:
        std::thread(std::move(task)).join();
        return true;
    }
    return false;
  }

 private:
  static bool PostAndWait(CefThreadId thread, std::function<void()> task) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    CefPostTask(thread, base::BindOnce(
                            [](std::function<void()> task, std::shared_ptr<std::promise<void>> done) {
                              task();
                              done->set_value();
                            },
                            std::move(task), done));
    return finished.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  }

  LoopMode mode_;
  cef_sim::ScopedEngineThreads threads_;
  std::unique_ptr<client::MainMessageLoop> loop_;
};

// The system callbacks, each with the thread it states.
struct Callback {
  const char* name;
  std::function<void()> run;
};

const Callback kConfigChange = {"OnConfigKeyChanged (UI thread)",
                                [] { OnConfigKeyChanged("hidetaskbar", "true"); }};
const Callback kWindowActivated = {"RootWindowManager::OnRootWindowActivated (main thread)", [] {
                                     client::RootWindowManager manager(false);
                                     static_cast<client::RootWindowDelegate&>(manager)
                                         .OnRootWindowActivated(nullptr);
                                   }};
const Callback kContextInitialized = {
    "BrowserProcessApp::OnContextInitialized (UI thread)", [] {
      CefRefPtr<client::BrowserProcessApp> app(
          new client::BrowserProcessApp(client::BrowserDelegateSet()));
      app->OnContextInitialized();
    }};
const Callback kWebKitInitialized = {
    "RendererProcessApp::OnWebKitInitialized (renderer thread)", [] {
      CefRefPtr<client::RendererProcessApp> app(
          new client::RendererProcessApp(client::RendererDelegateSet()));
      app->OnWebKitInitialized();
    }};
const Callback kAVDetected = {"OnAVDetected (UI thread)", [] { OnAVDetected(); }};

struct Case {
  LoopMode mode;
  const Callback* callback;
  On thread;
};

class ThreadContractTest : public testing::Test {
 protected:
  void SetUp() override {
    // No thread of the engine runs between tests: each death test makes its process after the fork.
    GTEST_FLAG_SET(death_test_style, "fast");
    win_sim::Reset();
    orvel_test::ResetSystemState();
  }
  void TearDown() override {
    orvel_test::ResetSystemState();
    win_sim::Reset();
  }
};

TEST_F(ThreadContractTest, CallbacksRunOnTheirOwnThread) {
  const Case cases[] = {
      {LoopMode::kStandard, &kConfigChange, On::kUiThread},
      {LoopMode::kMultiThreaded, &kConfigChange, On::kUiThread},
      {LoopMode::kExternalPump, &kConfigChange, On::kUiThread},
      {LoopMode::kStandard, &kWindowActivated, On::kMainThread},
      {LoopMode::kMultiThreaded, &kWindowActivated, On::kMainThread},
      {LoopMode::kExternalPump, &kWindowActivated, On::kMainThread},
      {LoopMode::kMultiThreaded, &kContextInitialized, On::kUiThread},
      {LoopMode::kStandard, &kWebKitInitialized, On::kRendererThread},
      {LoopMode::kMultiThreaded, &kAVDetected, On::kUiThread},
  };
  for (const Case& c : cases) {
    LoopModeProcess process(c.mode);
    EXPECT_TRUE(process.RunOn(c.thread, c.callback->run))
        << c.callback->name << " under the " << Name(c.mode);
  }
}

TEST_F(ThreadContractTest, CallbacksOnAnotherThreadStopTheProcess) {
  const Case cases[] = {
      // With the standard loop the main thread is the UI thread: only other threads fail.
      {LoopMode::kStandard, &kConfigChange, On::kIoThread},
      {LoopMode::kStandard, &kWindowActivated, On::kOtherThread},
      // With the multi-threaded loop the UI thread and the main thread are two threads.
      {LoopMode::kMultiThreaded, &kConfigChange, On::kMainThread},
      {LoopMode::kMultiThreaded, &kWindowActivated, On::kUiThread},
      {LoopMode::kMultiThreaded, &kContextInitialized, On::kMainThread},
      {LoopMode::kMultiThreaded, &kAVDetected, On::kMainThread},
      {LoopMode::kExternalPump, &kWindowActivated, On::kIoThread},
      {LoopMode::kExternalPump, &kWebKitInitialized, On::kUiThread},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH(
        {
          LoopModeProcess process(c.mode);
          process.RunOn(c.thread, c.callback->run);
        },
        "Check failed: ")
        << c.callback->name << " on the " << Name(c.thread) << " under the " << Name(c.mode);
  }
}

}  // namespace
