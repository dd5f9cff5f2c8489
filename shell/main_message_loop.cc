/*
 * Keeps the one process-wide main loop in an atomic pointer: each loop registers itself as it is
 * built and clears the pointer as it is destroyed, and closures reach the loop's PostTask as
 * tasks.
 */
#include "shell/main_message_loop.h"

#include <atomic>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"

namespace client {

namespace {

std::atomic<MainMessageLoop*> g_main_message_loop{nullptr};

}  // namespace

MainMessageLoop* MainMessageLoop::Get() {
  return g_main_message_loop.load(std::memory_order_acquire);
}

MainMessageLoop::MainMessageLoop() {
  MainMessageLoop* expected = nullptr;
  // Succeeds only while no loop is registered, so building a second loop while one lives fails the
  // CHECK below.
  const bool registered = g_main_message_loop.compare_exchange_strong(expected, this);
  CHECK(registered);
}

MainMessageLoop::~MainMessageLoop() {
  g_main_message_loop.store(nullptr, std::memory_order_release);
}

void MainMessageLoop::PostClosure(base::OnceClosure closure) {
  PostTask(CefCreateClosureTask(std::move(closure)));
}

}  // namespace client
