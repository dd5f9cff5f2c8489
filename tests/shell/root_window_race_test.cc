// The window set and the active window are read from the engine's UI thread while the main
// thread changes them (the multi-threaded message loop). Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/cef/sim/engine_threads.h"
#include "tests/shell/root_window_fakes.h"

namespace {

using orvel_test::FakeMainContext;
using orvel_test::FakeMainMessageLoop;
using orvel_test::FakeRootWindow;

// Kept separate from the other test file's counter so ids start at 1 here too.
int g_next_browser_id = 0;

CefRefPtr<client::RootWindow> MakeFakeWindow(bool, bool use_alloy_style) {
  return new FakeRootWindow(use_alloy_style, ++g_next_browser_id);
}

// The context lives in its own block so the manager is destroyed before the factory is cleared and
// live_count is checked.
TEST(RootWindowRaceTest, ReadersOnAnotherThreadSeeWholeWindows) {
  cef_sim::ScopedEngineThreads threads;
  FakeMainMessageLoop loop;
  client::SetRootWindowFactoryForTesting(&MakeFakeWindow);
  {
    FakeMainContext context(false);
    client::RootWindowManager& manager = *context.GetRootWindowManager();

    std::atomic<bool> done{false};
    std::atomic<int> seen{0};
    // Reads the active window, its browser and the browser lookup in a loop until the main thread
    // has finished all its rounds.
    std::thread reader([&] {
      while (!done.load()) {
        if (CefRefPtr<client::RootWindow> active = manager.GetActiveRootWindow()) {
          if (active->GetBrowser()) ++seen;
        }
        manager.GetWindowForBrowser(1);
      }
    });

    // Each round lists, activates and removes a window, so the active window and the set change
    // 200 times under the reader.
    for (int round = 0; round < 200; ++round) {
      auto config = client::RootWindowConfigPtr(new client::RootWindowConfig());
      CefRefPtr<client::RootWindow> created = manager.CreateRootWindow(std::move(config));
      auto* window = static_cast<FakeRootWindow*>(created.get());
      window->Activate();
      window->ReportDestroyed();
    }
    done = true;
    reader.join();
    cef_sim::RunUntilIdle();
  }
  client::SetRootWindowFactoryForTesting(nullptr);
  // Runs deletions that were posted to the main thread before the count is checked.
  cef_sim::RunUntilIdle();
  EXPECT_EQ(FakeRootWindow::live_count, 0);
}

}  // namespace
