// The simulated desktop and engine around one run of the bootstrap executable, chosen by
// environment variables so that every process of a run (the renderers are this executable again)
// shares the same disk:
//   ORVEL_DISK_ROOT       host folder of the simulated drives (made and exported when absent)
//   ORVEL_INSTALL_FOLDER  Windows path (UTF-8) of the folder the program is installed in
//                         (default C:\Program Files\Orvel)
//   ORVEL_MONITORS        number of monitors, side by side (default 1)
//   ORVEL_REFUSE_ENGINE   the engine refuses to start, with this exit code
//   ORVEL_GAMEBAR_FAILS   game-bar detection cannot start
//   ORVEL_CLOSE_AFTER_START  close the main window once the start-up checks have run
//   ORVEL_TIMELINE        print a readable timeline of the run
//   ORVEL_REPORT          file that receives what the run showed (message boxes, the desktop when
//                         the engine shut down), one fact per line
#pragma once

#include <string>

namespace bootstrap {

// Sets up the world before the application library runs; `executable` and `library` are the
// host paths of this executable and of the application library.
void SetUpWorld(const std::string& executable, const std::string& library);
// Starts closing the program once it has started, when asked to; call before RunWinMain.
void StartScenario();
// Ends the scenario and writes the report, when asked to; call after RunWinMain.
void FinishScenario(int exit_code);

}  // namespace bootstrap
