#include "shell/main_message_loop_external_pump.h"

#include <algorithm>
#include <atomic>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_logging.h"

namespace client {

namespace {

std::atomic<MainMessageLoopExternalPump*> g_external_message_pump{nullptr};

}  // namespace

MainMessageLoopExternalPump* MainMessageLoopExternalPump::Get() {
  return g_external_message_pump.load(std::memory_order_acquire);
}

MainMessageLoopExternalPump::MainMessageLoopExternalPump() {
  MainMessageLoopExternalPump* expected = nullptr;
  const bool registered = g_external_message_pump.compare_exchange_strong(expected, this);
  CHECK(registered);
}

MainMessageLoopExternalPump::~MainMessageLoopExternalPump() {
  g_external_message_pump.store(nullptr, std::memory_order_release);
}

void MainMessageLoopExternalPump::OnScheduleWork(int64_t delay_ms) {
  REQUIRE_MAIN_THREAD();
  if (delay_ms == kTimerDelayPlaceholder && IsTimerPending()) {
    // Keep the pending timer: a placeholder request never postpones it.
    return;
  }
  KillTimer();
  if (delay_ms <= 0) {
    DoWork();
  } else {
    SetTimer(std::min(delay_ms, kMaxTimerDelay));
  }
}

void MainMessageLoopExternalPump::OnTimerTimeout() {
  REQUIRE_MAIN_THREAD();
  KillTimer();
  DoWork();
}

void MainMessageLoopExternalPump::DoWork() {
  REQUIRE_MAIN_THREAD();
  const bool was_reentrant = PerformMessageLoopWork();
  if (was_reentrant) {
    // Work was requested while the engine ran: do it at once.
    OnScheduleMessagePumpWork(0);
  } else if (!IsTimerPending()) {
    OnScheduleMessagePumpWork(kTimerDelayPlaceholder);
  }
}

bool MainMessageLoopExternalPump::PerformMessageLoopWork() {
  if (is_active_) {
    // The engine asked for work from inside CefDoMessageLoopWork; the outer call sees the flag.
    reentrancy_detected_ = true;
    return false;
  }
  reentrancy_detected_ = false;
  is_active_ = true;
  // Cleared however the work ends, also when a task throws: the pump must work on afterwards,
  // while the shut-down waits for the windows left open.
  struct ActiveScope {
    bool& active;
    ~ActiveScope() { active = false; }
  } active_scope{is_active_};
  CefDoMessageLoopWork();
  return reentrancy_detected_;
}

}  // namespace client
