/*
 * Keeps one process-wide MainContext pointer: construction registers the object, destruction
 * clears it, and Get reads it from any thread.
 */
#include "shell/main_context.h"

#include <atomic>

#include "platform/cef/cef_logging.h"

namespace client {

namespace {

std::atomic<MainContext*> g_main_context{nullptr};

}  // namespace

MainContext* MainContext::Get() {
  return g_main_context.load(std::memory_order_acquire);
}

MainContext::MainContext() {
  MainContext* expected = nullptr;
  const bool registered = g_main_context.compare_exchange_strong(expected, this);
  // Constructing a second context while one is registered aborts the process.
  CHECK(registered);
}

MainContext::~MainContext() {
  g_main_context.store(nullptr, std::memory_order_release);
}

}  // namespace client
