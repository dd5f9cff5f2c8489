// The simulated desktop and engine around one run of the bootstrap executable, chosen by
// environment variables so that every process of a run (the renderers are this executable again)
// shares the same disk:
//   ORVEL_DISK_ROOT       host folder of the simulated drives (made and exported when absent)
//   ORVEL_INSTALL_FOLDER  Windows path (UTF-8) of the folder the program is installed in
//                         (default C:\Program Files\Orvel)
//   ORVEL_MONITORS        number of monitors, side by side (default 1)
//   ORVEL_REFUSE_ENGINE   the engine refuses to start, with this exit code
//   ORVEL_GAMEBAR_FAILS   game-bar detection cannot start
//   ORVEL_TIMELINE        print a readable timeline of the run
// and what the run does once the program has started (app/scenario.h).
#pragma once

#include <string>

namespace bootstrap {

// Sets up the world before the application library runs; `executable` and `library` are the
// host paths of this executable and of the application library.
void SetUpWorld(const std::string& executable, const std::string& library);

}  // namespace bootstrap
