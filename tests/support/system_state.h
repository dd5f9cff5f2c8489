// The process-wide state of the system and the engine stand-in that tests change, reset before
// and after each test so that a test binary passes whole and in any order: a fresh configuration
// store (its volume control, delegate and callbacks gone), the permissive-mode flag on (as at
// process start), the engine's global command line, log sink and minimum log level.
#pragma once

#include "config/orvel_configuration.h"
#include "config/permissive_mode.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/command_line_sim.h"
#include "platform/cef/sim/log_sink.h"

namespace orvel_test {

inline void ResetSystemState() {
  OrvelConfiguration::ResetInstanceForTesting();
  PermissiveModeFlag()->store(true);
  cef_sim::ResetGlobalCommandLine();
  cef_sim::SetLogSink(nullptr);
  cef_logging::SetMinLogLevel(cef_logging::LOGGING_INFO);
}

}  // namespace orvel_test
