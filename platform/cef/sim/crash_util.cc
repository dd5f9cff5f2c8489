/*
 * Records crash keys for tests: CefSetCrashKeyValue appends each key and value pair only while
 * reporting is on, and the cef_sim functions switch that flag, return a copy of the list or empty
 * it under one mutex.
 */
#include <atomic>
#include <mutex>

#include "platform/cef/cef_crash_util.h"
#include "platform/cef/sim/crash_util_sim.h"

namespace {

std::atomic<bool> g_enabled{false};
std::mutex g_mutex;
std::vector<std::pair<std::string, std::string>>& Calls() {
  static std::vector<std::pair<std::string, std::string>> calls;
  return calls;
}

}  // namespace

bool CefCrashReportingEnabled() { return g_enabled; }

void CefSetCrashKeyValue(const CefString& key, const CefString& value) {
  // Calls made while reporting is off are dropped, not kept for later.
  if (!g_enabled) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  Calls().emplace_back(key.ToString(), value.ToString());
}

namespace cef_sim {

void SetCrashReportingEnabled(bool enabled) { g_enabled = enabled; }

std::vector<std::pair<std::string, std::string>> CrashKeyCalls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return Calls();
}

void ClearCrashKeyCalls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  Calls().clear();
}

}  // namespace cef_sim
