// A close under way while the program's main loop ends, made deterministic: the engine's UI thread
// is held while the close is asked for and the loop is told to end, and the engine's shut-down
// waits until the window has gone. So the close meets the program at its end every time, as it
// would on a slow machine now and then.
#pragma once

#include <atomic>
#include <future>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/win/windows.h"
#include "tests/support/entry_point.h"

namespace orvel_test {

// Holds the engine's UI thread in a task of its own from its construction until Release (or its
// end): what reaches that thread meanwhile waits behind it.
class UiThreadHold {
 public:
  UiThreadHold() {
    std::promise<void> started;
    std::future<void> running = started.get_future();
    CefPostTask(TID_UI, base::BindOnce(
                            [](std::promise<void> started, std::shared_future<void> released) {
                              started.set_value();
                              released.wait();
                            },
                            std::move(started), released_.get_future().share()));
    running.wait();
  }
  ~UiThreadHold() { Release(); }
  UiThreadHold(const UiThreadHold&) = delete;
  UiThreadHold& operator=(const UiThreadHold&) = delete;

  void Release() {
    if (!released_done_.exchange(true)) released_.set_value();
  }

 private:
  std::promise<void> released_;
  std::atomic<bool> released_done_{false};
};

// While it lives (in the test's own process), the engine's shut-down waits at its start until the
// window given to WaitFor has gone, bounded by the safety limit.
class ShutdownGate {
 public:
  ShutdownGate() {
    began_ = false;
    window_ = nullptr;
    cef_sim::SetShutdownObserver(&AtShutdown);
  }
  ~ShutdownGate() { cef_sim::SetShutdownObserver(nullptr); }
  ShutdownGate(const ShutdownGate&) = delete;
  ShutdownGate& operator=(const ShutdownGate&) = delete;

  void WaitFor(HWND window) { window_ = window; }
  // True once the engine has begun to shut down.
  static bool began() { return began_; }

 private:
  static void AtShutdown() {
    began_ = true;
    WaitUntil([] { return !IsWindow(window_.load()); });
  }

  static inline std::atomic<bool> began_{false};
  static inline std::atomic<HWND> window_{nullptr};
};

}  // namespace orvel_test
