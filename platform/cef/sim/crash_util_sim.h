// Crash reporting of the simulated engine: off unless a test turns it on; the keys set are kept in
// the order they were set.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cef_sim {

void SetCrashReportingEnabled(bool enabled);
// Every CefSetCrashKeyValue call of this process, in order.
std::vector<std::pair<std::string, std::string>> CrashKeyCalls();
void ClearCrashKeyCalls();

}  // namespace cef_sim
