// What a run of the bootstrap executable does once the program has started, and what it reports:
//   ORVEL_CLOSE_AFTER_START  type a few system keys, run the page bridge's scenario on the
//                            bundled testing application (the keys again in strict mode, a link
//                            outside its address list) and close the main window if the page
//                            did not
//   ORVEL_IDLE_MS            with ORVEL_CLOSE_AFTER_START: once the program has started, leave it
//                            alone that long first and report the browser process's CPU time
//                            meanwhile
//   ORVEL_REPORT             file that receives what the run showed (message boxes, the desktop,
//                            the idle CPU time and how each renderer process ended when the engine
//                            shut down), one fact per line
#pragma once

#include <string>

namespace bootstrap {

// Records the start page, the message boxes and the desktop at the engine's shut-down for the
// report; `site_address` is where the bundled testing application is served, or empty.
void ObserveRun(const std::string& site_address);
// Starts closing the program once it has started, when asked to; call before RunWinMain.
void StartScenario();
// Ends the scenario and writes the report, when asked to; call after RunWinMain.
void FinishScenario(int exit_code);

}  // namespace bootstrap
