// The simulated drives of a run and the program installed on them.
#pragma once

#include <filesystem>
#include <string>

namespace bootstrap {

// Roots the simulated drives at ORVEL_DISK_ROOT (a new temporary folder, exported for the
// renderers, when it is unset) and installs the program: the installation folder
// (ORVEL_INSTALL_FOLDER, a Windows path in UTF-8) holds what lies beside `executable`, the engine
// library and the bundled configuration, and the application library `library`. Returns the host
// folder of the drives.
std::filesystem::path SetUpDisk(const std::string& executable, const std::string& library);

}  // namespace bootstrap
